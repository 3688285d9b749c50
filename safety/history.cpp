#include "safety/history.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>

#include "save/save.h"
#include "save/slot_file.h"
#include "storage/host_node.h"
#include "storage/host_path.h"
#include "text/quote.h"
#include "pc98/machine.h"
#include "storage/host_folder.h"

namespace host {

namespace fs = std::filesystem;

namespace {

constexpr size_t STAMP_SIZE = 22;   // 20261220-091803.123456
constexpr size_t READABLE_MAX = 60;

uint64_t fnv1a(const std::string& text) {
    uint64_t h = 0xcbf29ce484222325u;
    for (unsigned char c : text) h = (h ^ c) * 0x100000001b3u;
    return h;
}

std::string stamp_of(int64_t us) {
    const time_t seconds = static_cast<time_t>(us / 1000000);
    tm t{};
    gmtime_r(&seconds, &t);
    char text[64];
    std::snprintf(text, sizeof text, "%04d%02d%02d-%02d%02d%02d.%06lld", t.tm_year + 1900, t.tm_mon + 1,
                  t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, static_cast<long long>(us % 1000000));
    return text;
}

// The state folder the history is in: $XDG_STATE_HOME for .../zkedit/history, else the
// history's own folder.
std::string state_of(const std::string& history) {
    static const std::string tail = pc98::with_separators("/zkedit/history");
    if (history.size() > tail.size() && history.compare(history.size() - tail.size(), tail.size(), tail) == 0)
        return history.substr(0, history.size() - tail.size());
    return pc98::utf8_path(pc98::fs_path(history).parent_path());
}

// A folder that takes new entries as far as its mode says: the owner's write permission,
// honoured even for root, as in a place. Whether it really does is learnt by writing.
bool takes_entries(const std::string& path) {
    const pc98::HostNode node = pc98::host_kind(path, true);
    return node.kind == pc98::HostNode::folder && node.writable;
}

bool refused(int error) { return error == EACCES || error == EPERM || error == EROFS; }

// Why a folder of the history cannot be made or written, `blocking` being the folder that
// takes no new entries, said of the state folder the user chose.
std::string unwritable(const std::string& state, const std::string& blocking) {
    const std::string named = "the state folder " + text::quote(state);
    if (blocking == state) return named + " is not writable";
    if (blocking.size() > state.size() && blocking.compare(0, state.size() + 1, state + pc98::PATH_SEPARATOR) == 0)
        return named + " is not writable (" + text::quote(blocking) + " in it is not)";
    return named + " is missing and cannot be made (" + text::quote(blocking) + " is not writable)";
}

// The place's own folder, made if missing with its parents (usable by their owner under
// any umask), readable by its owner only; empty when it is there, else why not. It is
// zkedit's own: a symbolic link in its name is not written through (the folders above it
// are the user's to place).
std::string make_place_folder(const std::string& history, const std::string& path) {
    using pc98::HostNode;
    if (const HostNode node = pc98::host_kind(path, false); node.kind != HostNode::none) {
        if (node.kind == HostNode::link) return text::quote(path) + " is a symbolic link, not the history's own folder";
        if (node.kind != HostNode::folder) return text::quote(path) + " is not a folder";
        return node.writable ? "" : unwritable(state_of(history), path);
    }
    // The first folder above it that is there must take the new ones.
    for (fs::path p = pc98::fs_path(path).parent_path(); !p.empty() && p != p.root_path(); p = p.parent_path()) {
        const std::string above = pc98::utf8_path(p);
        const HostNode node = pc98::host_kind(above, true);
        if (node.kind == HostNode::none) continue;
        if (node.kind != HostNode::folder) return text::quote(above) + " is not a folder";
        if (!takes_entries(above)) return unwritable(state_of(history), above);
        break;
    }
    std::string failed;
    if (const int error = pc98::make_folders(path, 0700, &failed); error != 0) {
        if (refused(error)) return unwritable(state_of(history), pc98::utf8_path(pc98::fs_path(failed).parent_path()));
        return "cannot make " + text::quote(failed) + ": " + std::strerror(error);
    }
    if (pc98::host_kind(path, false).kind != HostNode::folder) return "cannot make " + text::quote(path);
    pc98::flush_folder(pc98::utf8_path(pc98::fs_path(path).parent_path()));
    return "";
}

// The whole of a small file of the history, never read through a symbolic link, nor
// past `cap` bytes: a larger file is not read (false, `size` its size).
bool read_own_file(const std::string& path, std::vector<uint8_t>& bytes, uint64_t cap = pc98::MAX_FILE_BYTES,
                   uint64_t* size = nullptr) {
    const pc98::HostFile file = pc98::open_own_file(path);
    uint64_t file_bytes;
    if (file.fd() < 0 || !pc98::file_size(file.fd(), file_bytes)) return false;
    if (size) *size = file_bytes;
    if (file_bytes > cap) return false;
    // Read straight into the result, one byte more asked than the file holds: all of it
    // and no more is the end; a file that grew meanwhile is read on, up to the cap.
    const size_t expected = static_cast<size_t>(file_bytes);
    bytes.resize(expected + 1);
    size_t done = 0;
    for (;;) {
        const ssize_t r = ::read(file.fd(), bytes.data() + done, bytes.size() - done);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return false;
        if (r == 0) break;
        done += static_cast<size_t>(r);
        if (done == expected) break;
        if (done < bytes.size()) continue;
        if (done > cap) {
            if (size) *size = done;
            return false;
        }
        bytes.resize(std::min<size_t>(bytes.size() * 2, cap + 1));
    }
    bytes.resize(done);
    return true;
}

// What an origin names on the host: an image file (before "::\", the DOS folder after
// it with the disk and partition that hold it), or a folder (no DOS folder).
struct OriginParts {
    std::string host, inside;
};
OriginParts parts_of(const std::string& origin) {
    const size_t prefix = std::strlen(pc98::FOLDER_ORIGIN);
    if (origin.compare(0, prefix, pc98::FOLDER_ORIGIN) == 0) return {origin.substr(prefix), ""};
    const size_t sep = origin.rfind("::\\");
    if (sep == std::string::npos) return {origin, ""};
    return {origin.substr(0, sep), origin.substr(sep)};
}

// What an origin names now (its identity: device and inode); false when it names nothing.
bool identity_of(const OriginParts& parts, pc98::HostNode& node) {
    node = pc98::host_node(parts.host, true);
    return node.kind == (parts.inside.empty() ? pc98::HostNode::folder : pc98::HostNode::file);
}

// The folders of the history that keep versions of `origin`: its own (named after it),
// and those kept under other names of the same file (a hard link, or a symbolic link
// that older versions named an image by), found by the device and inode that what their
// origin files name has now. Its own comes first (`own`, when the caller has it already);
// `shared` gets what the others' origin files name.
std::vector<std::string> folders_of(const std::string& history, const std::string& origin,
                                    std::vector<OriginParts>* shared = nullptr, const std::string& own = {}) {
    std::vector<std::string> folders{own.empty() ? place_history(history, origin) : own};
    const OriginParts ours = parts_of(origin);
    // What the origin names is looked up at the first folder that may share it (none, most
    // often); when it names nothing, no folder shares it.
    pc98::HostNode self;
    enum { unknown, known, missing } looked = unknown;
    std::vector<pc98::FolderName> names;
    pc98::list_folder(history, names);
    for (const pc98::FolderName& entry : names) {
        // Named as place_history names them, to tell its own folder.
        const std::string dir = pc98::joined_path(history, entry.name);
        if (dir == folders.front() || entry.kind != pc98::HostNode::folder) continue;   // a link is not ours
        std::vector<uint8_t> text;
        if (!read_own_file(pc98::joined_path(dir, "origin"), text, 4096) || text.empty() || text.back() != '\n')
            continue;
        const OriginParts theirs = parts_of(std::string(text.begin(), text.end() - 1));
        if (theirs.inside != ours.inside) continue;
        if (looked == unknown) looked = identity_of(ours, self) ? known : missing;
        if (looked == missing) break;
        pc98::HostNode node;
        if (identity_of(theirs, node) && node.same_as(self)) {
            folders.push_back(dir);
            if (shared) shared->push_back(theirs);
        }
    }
    return folders;
}

// When a folder last changed, as far as its entries go: a new, removed or renamed entry
// changes its modification time.
struct FolderState {
    std::string path;
    bool folder = false;   // a folder, not a link
    uint64_t volume = 0, index = 0;
    int64_t changed_ns = 0;
    bool operator==(const FolderState& o) const {
        return path == o.path && folder == o.folder && volume == o.volume && index == o.index &&
               changed_ns == o.changed_ns;
    }
};
FolderState state_now(const std::string& path) {
    FolderState f;
    f.path = path;
    if (const pc98::HostNode node = pc98::host_node(path, false); node.kind == pc98::HostNode::folder) {
        f.folder = true;
        f.volume = node.volume;
        f.index = node.index;
        f.changed_ns = node.changed_ns;
    }
    return f;
}
// Whether it is a folder, nothing else (what a listing that is not kept needs).
FolderState kind_now(const std::string& path) {
    FolderState f;
    f.path = path;
    f.folder = pc98::host_kind(path, false).kind == pc98::HostNode::folder;
    return f;
}

// One version as a listing holds it: its slot and stamp as its name gives them, and the
// folder it is in (an index into the listing's folders).
struct Listed {
    std::array<char, STAMP_SIZE> stamp;
    uint8_t slot;
    uint16_t folder;
};

// Every version of a place, newest first, and what it was found from as it was before
// the folders were read: the history's folder, the place's folders (its own first), and
// what the origin files of the others name.
struct Listing {
    std::string history, origin;
    FolderState root;
    std::vector<FolderState> folders;
    std::vector<OriginParts> shared;
    std::vector<Listed> versions;
};

// Whether the listing still holds: no folder of the history came or went, none of the
// place's folders changed, its own is still the one named after it, and the others'
// origin files still name what its origin names.
bool still_holds(const Listing& l) {
    if (l.folders.empty() || l.root.path.empty() || !(state_now(l.history) == l.root)) return false;
    for (const FolderState& f : l.folders)
        if (!(state_now(f.path) == f)) return false;
    if (place_history(l.history, l.origin) != l.folders.front().path) return false;
    if (l.shared.empty()) return true;
    pc98::HostNode self, node;
    if (!identity_of(parts_of(l.origin), self)) return false;
    for (const OriginParts& theirs : l.shared)
        if (!identity_of(theirs, node) || !node.same_as(self)) return false;
    return true;
}

// Newest first; of one stamp, the lower slot, then the folder first in byte order.
struct Newer {
    const Listing& l;
    bool operator()(const Listed& a, const Listed& b) const {
        if (const int c = std::memcmp(a.stamp.data(), b.stamp.data(), STAMP_SIZE); c != 0) return c > 0;
        if (a.slot != b.slot) return a.slot < b.slot;
        return l.folders[a.folder].path < l.folders[b.folder].path;
    }
};

Version version_of(const Listing& l, const Listed& e) {
    Version v;
    v.slot = e.slot;
    v.stamp.assign(e.stamp.data(), STAMP_SIZE);
    v.path = pc98::joined_path(l.folders[e.folder].path, "SAVE" + std::to_string(e.slot) + "-" + v.stamp + ".ZKN");
    return v;
}

// The versions in folder `index` of the listing (a link there is not ours): the files
// named SAVE3-20261220-091803.123456.ZKN (the slot, and the stamp), the names alone, as
// the folder lists them, with no look at each file but its type where the
// folder does not say it.
void versions_in(Listing& l, uint16_t index) {
    const std::string& dir = l.folders[index].path;
    std::vector<pc98::FolderName> names;
    if (!pc98::list_folder(dir, names)) return;
    for (const pc98::FolderName& e : names) {
        const char* name = e.name.c_str();
        if (std::strlen(name) != 6 + STAMP_SIZE + 4 || std::memcmp(name, "SAVE", 4) != 0 || name[5] != '-' ||
            std::memcmp(name + 6 + STAMP_SIZE, ".ZKN", 4) != 0 || name[4] < '0' || name[4] > '9' ||
            !std::all_of(name + 6, name + 6 + STAMP_SIZE,
                         [](char c) { return (c >= '0' && c <= '9') || c == '-' || c == '.'; }))
            continue;
        if (e.kind != pc98::HostNode::file) continue;
        Listed v;
        std::memcpy(v.stamp.data(), name + 6, STAMP_SIZE);
        v.slot = static_cast<uint8_t>(name[4] - '0');
        v.folder = index;
        l.versions.push_back(v);
    }
}

// The versions of a place, read from its folders, or, while a ReuseListing lives, those
// read last while that listing still holds: a writer lists once however often it looks,
// and keeps what it adds itself in it (remember_version).
Listing& last_listing() {
    static Listing last;
    return last;
}
int reusing = 0;   // ReuseListing objects alive

bool reusable(const Listing& l, const std::string& history, const std::string& origin) {
    return reusing > 0 && l.history == history && l.origin == origin && still_holds(l);
}

const Listing& listing(const std::string& history, const std::string& origin, const std::string& own = {}) {
    Listing& last = last_listing();
    if (reusable(last, history, origin)) return last;
    Listing fresh;
    fresh.history = history;
    fresh.origin = origin;
    // The states first: a change while the folders are read is seen the next time. They
    // are taken only for a listing that may be looked at again (a ReuseListing lives);
    // without them (no root's state) a listing never holds.
    const bool kept = reusing > 0;
    if (kept) fresh.root = state_now(history);
    const std::vector<std::string> dirs = folders_of(history, origin, &fresh.shared, own);
    for (const std::string& dir : dirs) fresh.folders.push_back(kept ? state_now(dir) : kind_now(dir));
    for (size_t i = 0; i < dirs.size() && i <= UINT16_MAX; ++i)
        if (fresh.folders[i].folder) versions_in(fresh, static_cast<uint16_t>(i));
    std::sort(fresh.versions.begin(), fresh.versions.end(), Newer{fresh});
    last = std::move(fresh);
    return last;
}

// A version this process has just kept in `dir`, under the place's lock (no other writer
// adds any meanwhile), into the listing of its place when that is the last one read and
// `dir` its own folder, which then takes that folder (and the history's, where the
// folder may be new) as they are now.
void remember_version(const std::string& history, const std::string& origin, const std::string& dir, int slot,
                      const std::string& stamp) {
    Listing& l = last_listing();
    if (reusing == 0 || l.history != history || l.origin != origin || l.root.path.empty() || l.folders.empty() ||
        l.folders.front().path != dir || stamp.size() != STAMP_SIZE)
        return;
    Listed v;
    std::memcpy(v.stamp.data(), stamp.data(), STAMP_SIZE);
    v.slot = static_cast<uint8_t>(slot);
    v.folder = 0;
    l.versions.insert(std::upper_bound(l.versions.begin(), l.versions.end(), v, Newer{l}), v);
    l.root = state_now(history);
    l.folders.front() = state_now(l.folders.front().path);
}

// The name a place's folder starts from: its origin's letters and digits (the last 60),
// and a hash of the whole origin.
std::string folder_name(const std::string& history, const std::string& origin) {
    std::string readable;
    for (char c : origin) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.';
        if (plain) readable += c;
        else if (!readable.empty() && readable.back() != '_') readable += '_';
    }
    while (!readable.empty() && (readable.back() == '_' || readable.back() == '.')) readable.pop_back();
    if (readable.size() > READABLE_MAX) readable.erase(0, readable.size() - READABLE_MAX);
    while (!readable.empty() && readable.front() == '.') readable.erase(0, 1);
    char hash[20];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(fnv1a(origin)));
    return pc98::joined_path(history, (readable.empty() ? "" : readable + "-") + hash);
}

}  // namespace

ReuseListing::ReuseListing() { ++reusing; }
ReuseListing::~ReuseListing() {
    if (--reusing == 0) last_listing() = Listing{};
}

int64_t now_us() {
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

VersionRead read_version(const Version& version, std::vector<uint8_t>& bytes) {
    uint64_t size = 0;
    if (read_own_file(version.path, bytes, pc98::MAX_FILE_BYTES, &size)) return {VersionRead::read};
    if (size > pc98::MAX_FILE_BYTES) return {VersionRead::too_large, static_cast<int64_t>(size)};
    return {VersionRead::unreadable, -1, "the version " + text::printable(version.path) + " cannot be read"};
}

std::string place_history(const std::string& history, const std::string& origin) {
    // Two origins may share a name (the hash is no proof): a folder whose origin file
    // names another place is passed over, for the name with "-2", "-3", ... after it.
    // One without an origin file yet is taken as the place's own, as is anything else
    // there (a link, a file), which the history then refuses to use.
    const std::string base = folder_name(history, origin);
    const std::string line = origin + "\n";
    for (int n = 1; n < 100; ++n) {
        const std::string dir = n == 1 ? base : base + "-" + std::to_string(n);
        if (pc98::host_kind(dir, false).kind != pc98::HostNode::folder) return dir;
        std::vector<uint8_t> text;
        if (!read_own_file(pc98::joined_path(dir, "origin"), text) || std::string(text.begin(), text.end()) == line)
            return dir;
    }
    return base + "-100";
}

namespace {

// The first `limit` versions of a listing, of one slot or of every slot (-1).
std::vector<Version> versions_listed(const Listing& l, int slot, size_t limit) {
    std::vector<Version> versions;
    for (const Listed& e : l.versions) {
        if (versions.size() >= limit) break;
        if (slot < 0 || e.slot == slot) versions.push_back(version_of(l, e));
    }
    return versions;
}

}  // namespace

std::vector<Version> list_versions(const std::string& history, const std::string& origin, int slot, size_t limit) {
    if (history.empty()) return {};
    return versions_listed(listing(history, origin), slot, limit);
}

std::vector<Version> versions_named(const std::string& history, const std::string& origin, int slot,
                                    const std::string& beginning) {
    std::vector<Version> versions;
    if (history.empty() || beginning.size() > STAMP_SIZE) return versions;
    // A whole stamp names one file in each folder of the place: looked up by its name,
    // no folder listed (unless a listing that still holds is at hand).
    if (beginning.size() == STAMP_SIZE && slot >= 0 && slot <= 9 && !reusable(last_listing(), history, origin)) {
        const std::string name = "SAVE" + std::to_string(slot) + "-" + beginning + ".ZKN";
        for (const std::string& dir : folders_of(history, origin)) {
            const std::string path = pc98::joined_path(dir, name);
            if (pc98::host_kind(dir, false).kind == pc98::HostNode::folder &&
                pc98::host_kind(path, false).kind == pc98::HostNode::file)
                versions.push_back(Version{slot, beginning, path});
        }
        std::sort(versions.begin(), versions.end(), [](const Version& a, const Version& b) { return a.path < b.path; });
        return versions;
    }
    const Listing& l = listing(history, origin);
    for (const Listed& e : l.versions)
        if (e.slot == slot && std::memcmp(e.stamp.data(), beginning.data(), beginning.size()) == 0)
            versions.push_back(version_of(l, e));
    return versions;
}

KeepAttempt keep_version(const std::string& history, const std::string& origin, int slot,
                         const std::vector<uint8_t>& bytes, int64_t when_us) {
    const auto not_kept = [](std::string why) { return KeepAttempt{KeepAttempt::not_kept, "", std::move(why)}; };
    if (history.empty()) return not_kept(NO_HISTORY_FOLDER);
    const std::string dir = place_history(history, origin);
    if (std::string why = make_place_folder(history, dir); !why.empty()) return not_kept(std::move(why));
    pc98::HostFolder folder(dir);
    pc98::FileFaults none;
    std::error_code ec;
    // The origin file says which place this is; one that is a link goes, never followed.
    const pc98::HostNode origin_file = pc98::host_kind(pc98::joined_path(dir, "origin"), false);
    const bool has_origin = origin_file.kind != pc98::HostNode::none;
    if (!has_origin || origin_file.kind == pc98::HostNode::link) {
        const std::string text = origin + "\n";
        const std::vector<uint8_t> line(text.begin(), text.end());
        if (has_origin) folder.replace_link("", "origin", line, none);
        else folder.create_file("", "origin", line, none);
    }
    // Its own folder is known: not looked up again.
    const std::vector<Version> last = versions_listed(listing(history, origin, dir), slot, 1);
    std::vector<uint8_t> newest;
    if (!last.empty() && read_version(last.front(), newest).result == VersionRead::read && newest == bytes)
        return {KeepAttempt::already_kept, last.front().stamp};
    // Two versions within one microsecond, or a clock set back: the next free stamp.
    for (int tries = 0; tries < 1000; ++tries, ++when_us) {
        const std::string stamp = stamp_of(when_us);
        const std::string name = "SAVE" + std::to_string(slot) + "-" + stamp + ".ZKN";
        const std::string path = pc98::joined_path(dir, name);
        if (pc98::host_kind(path, false).kind != pc98::HostNode::none) continue;   // a link of the name too: never followed
        if (folder.create_file("", name, bytes, none)) {
            remember_version(history, origin, dir, slot, stamp);
            return {KeepAttempt::kept, stamp};
        }
        const int error = errno;
        if (folder.fault() == pc98::VolumeError::read_only_folder) return not_kept(unwritable(state_of(history), dir));
        return not_kept("cannot write " + text::printable(path) +
                        (error ? ": " + std::string(std::strerror(error)) : ""));
    }
    return not_kept("no free name for a version in " + text::printable(dir));
}

bool is_stamp_beginning(const std::string& text) {
    static const char pattern[] = "00000000-000000.000000";
    if (text.empty() || text.size() > STAMP_SIZE) return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (pattern[i] == '0' ? text[i] < '0' || text[i] > '9' : text[i] != pattern[i]) return false;
    return true;
}

std::string stamp_time(const std::string& s) {
    if (s.size() != STAMP_SIZE) return s;
    return s.substr(0, 4) + "-" + s.substr(4, 2) + "-" + s.substr(6, 2) + " " + s.substr(9, 2) + ":" +
           s.substr(11, 2) + ":" + s.substr(13, 2) + " UTC";
}

void keep_history(pc98::DosFiles& files, const std::string& program) {
    // A volume without room for a second copy writes a slot file over its own bytes only
    // when its backup and its newest version hold them, and a backup only when a version
    // of its slot does; the user is told.
    files.old_kept = [program](const pc98::Volume& volume, const std::string& folder, const std::string& name,
                               const std::vector<uint8_t>& held) {
        const auto [slot, backup] = slot_file_of(name);
        if (slot < 0) return false;
        const std::vector<Version> versions = list_versions(history_folder(), volume.origin(folder), slot);
        std::vector<uint8_t> bytes;
        bool kept = false;
        for (size_t i = 0; i < versions.size() && !kept && (backup || i == 0); ++i)
            kept = read_version(versions[i], bytes).result == VersionRead::read && bytes == held;
        uint8_t backup_name[10];
        make_backup_name(static_cast<int16_t>(slot), backup_name);
        const std::string backup_file = reinterpret_cast<const char*>(backup_name);
        if (!kept || (!backup && (!volume.read_file(folder, backup_file, bytes) || bytes != held))) return false;
        const std::string shown = text::printable(name);
        std::fprintf(stderr, "%s: the image has no room for a second copy of %s, so it is written over in place; %s "
                     "as it was\n", program.c_str(), shown.c_str(),
                     backup ? "the history holds it"
                            : (text::printable(backup_file) + " and the history hold it").c_str());
        if (pc98::Machine& m = pc98::machine(); m.host) m.host->notice(shown + " written in place: no room for a second copy");
        return true;
    };
    files.before_replace = [program](const pc98::Volume& volume, const std::string& folder, const std::string& name,
                                     const std::vector<uint8_t>& held, bool changed) {
        const auto [slot, backup] = slot_file_of(name);
        if (slot < 0 || backup) return true;
        const KeepAttempt kept = keep_version(history_folder(), volume.origin(folder), slot, held, now_us());
        const std::string shown = text::printable(name);
        pc98::Machine& m = pc98::machine();
        if (!changed) {
            if (kept.result == KeepAttempt::not_kept)
                std::fprintf(stderr, "%s: what %s held before this save is not kept in the history (%s)\n",
                             program.c_str(), shown.c_str(), kept.error.c_str());
            return true;
        }
        // Another program saved this slot since it was read: its save goes on living only
        // in the history, so the user is told where, and without a history it stays.
        if (kept.result == KeepAttempt::not_kept) {
            std::fprintf(stderr, "%s: %s was changed by another program since it was read, and what it holds "
                         "cannot be kept in the history (%s); it is not replaced\n",
                         program.c_str(), shown.c_str(), kept.error.c_str());
            if (m.host) m.host->notice(shown + " not saved: changed by another program, and no history");
            return false;
        }
        std::fprintf(stderr, "%s: %s was changed by another program since it was read; what that program saved "
                     "is kept in the history as %s\n", program.c_str(), shown.c_str(), kept.stamp.c_str());
        if (m.host)
            m.host->notice(shown + " was changed by another program: its save is kept as version " + kept.stamp);
        return true;
    };
}

}  // namespace host
