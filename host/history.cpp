/*
 * Keeps a dated copy of what a slot file held before each replacement. keep_history hangs a
 * callback on the DOS files' before_replace; it hands the old bytes to keep_version, which finds
 * the place's folder through place_history, compares them with the newest entry from list_versions
 * and writes a new file only when they differ. The file names are the whole index: slot and UTC
 * stamp are read back from them, and the fixed-width stamp makes text order the order in time.
 */
#include "host/history.h"

#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "host/place.h"
#include "platform/host_folder.h"

namespace host {

namespace fs = std::filesystem;

namespace {

constexpr size_t STAMP_SIZE = 22;   // 20261220-091803.123456
constexpr size_t READABLE_MAX = 60;

// 64-bit FNV-1a; the multiplication is meant to wrap. The bytes are taken as unsigned char so that
// those from 0x80 up are not sign-extended. The result is part of a folder name on disk, so a
// changed hash would no longer find the histories already kept.
uint64_t fnv1a(const std::string& text) {
    uint64_t h = 0xcbf29ce484222325u;
    for (unsigned char c : text) h = (h ^ c) * 0x100000001b3u;
    return h;
}

// UTC and zero-padded, so that stamps compare as text and no change of local time reorders them:
// 1500000 gives 19700101-000001.500000.
std::string stamp_of(int64_t us) {
    const time_t seconds = static_cast<time_t>(us / 1000000);
    tm t{};
    gmtime_r(&seconds, &t);
    char text[64];
    std::snprintf(text, sizeof text, "%04d%02d%02d-%02d%02d%02d.%06lld", t.tm_year + 1900, t.tm_mon + 1,
                  t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, static_cast<long long>(us % 1000000));
    return text;
}

// SAVE3-20261220-091803.123456.ZKN: the slot and the stamp; false for any other name.
bool parse_version_name(const std::string& name, Version& v) {
    // The length, 6 + 22 + 4 = 32, is tested first, which keeps the indexing after it in range.
    if (name.size() != 6 + STAMP_SIZE + 4 || name.compare(0, 4, "SAVE") != 0 || name[5] != '-' ||
        name.compare(name.size() - 4, 4, ".ZKN") != 0 || name[4] < '0' || name[4] > '9')
        return false;
    // v is filled before the stamp's characters are checked, so it counts only when the result is
    // true.
    v.slot = name[4] - '0';
    v.stamp = name.substr(6, STAMP_SIZE);
    return std::all_of(v.stamp.begin(), v.stamp.end(),
                       [](char c) { return (c >= '0' && c <= '9') || c == '-' || c == '.'; });
}

// A folder made if missing, readable by its owner only; false with errno when it cannot be.
bool make_private_folder(const std::string& path) {
    std::error_code ec;
    // An error here is not looked at: mkdir then fails too and leaves the errno that the caller
    // reports. The last folder is left to mkdir because it takes the mode.
    fs::create_directories(fs::path(path).parent_path(), ec);
    if (::mkdir(path.c_str(), 0700) == 0) return pc98::flush_folder(fs::path(path).parent_path().string());
    // The folder being there already is the usual case after the first version; anything else of
    // that name is a failure.
    return errno == EEXIST && fs::is_directory(path, ec);
}

}  // namespace

int64_t now_us() {
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

// Splits the path at its last slash into folder and file name, so the path must hold one, as those
// from list_versions do.
bool read_version(const Version& version, std::vector<uint8_t>& bytes) {
    const size_t slash = version.path.rfind('/');
    return pc98::HostFolder(version.path.substr(0, slash)).read_file("", version.path.substr(slash + 1), bytes);
}

// A relative XDG_STATE_HOME is passed over in favour of HOME. An empty result means there is
// nowhere to keep a history: list_versions then finds nothing and keep_version returns a message.
std::string history_folder() {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state != nullptr && state[0] == '/') return std::string(state) + "/zkedit/history";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != 0) return std::string(home) + "/.local/state/zkedit/history";
    return {};
}

// The folder name is a readable form of the origin plus a hash of the whole origin, which tells
// apart places whose readable forms are equal. Each run of other characters becomes one
// underscore, with none at the start or end: /home/me/saves gives home_me_saves, a dash and 16 hex
// digits.
std::string place_history(const std::string& history, const std::string& origin) {
    std::string readable;
    for (char c : origin) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.';
        if (plain) readable += c;
        else if (!readable.empty() && readable.back() != '_') readable += '_';
    }
    while (!readable.empty() && (readable.back() == '_' || readable.back() == '.')) readable.pop_back();
    // A long name loses its beginning, since the end of a path says more. Leading dots are removed
    // after this cut because the cut itself can bring one to the front.
    if (readable.size() > READABLE_MAX) readable.erase(0, readable.size() - READABLE_MAX);
    while (!readable.empty() && readable.front() == '.') readable.erase(0, 1);
    char hash[20];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(fnv1a(origin)));
    return history + "/" + (readable.empty() ? "" : readable + "-") + hash;
}

// A negative slot lists the versions of all slots. A folder that does not exist sets ec, which
// ends the loop at once and gives an empty list.
std::vector<Version> list_versions(const std::string& history, const std::string& origin, int slot) {
    std::vector<Version> versions;
    if (history.empty()) return versions;
    const std::string dir = place_history(history, origin);
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        Version v;
        // Also passes over the origin file that keep_version puts in the same folder.
        if (!parse_version_name(it->path().filename().string(), v) || (slot >= 0 && v.slot != slot)) continue;
        v.path = it->path().string();
        versions.push_back(std::move(v));
    }
    std::sort(versions.begin(), versions.end(), [](const Version& a, const Version& b) {
        return a.stamp != b.stamp ? a.stamp > b.stamp : a.slot < b.slot;
    });
    return versions;
}

// Returns an empty string when the bytes are in the history, otherwise one line saying why not.
// kept_as may be null; on success it receives the stamp of the version that holds the bytes,
// whether new or already there.
std::string keep_version(const std::string& history, const std::string& origin, int slot,
                         const std::vector<uint8_t>& bytes, int64_t when_us, std::string* kept_as) {
    if (history.empty()) return "neither XDG_STATE_HOME nor HOME is set";
    const std::string dir = place_history(history, origin);
    if (!make_private_folder(dir)) return "cannot make " + dir + ": " + std::strerror(errno);
    pc98::HostFolder folder(dir);
    pc98::FileFaults none;
    std::error_code ec;
    // Records in plain text which place the folder belongs to. The result is not checked, so a
    // failure here does not stop the version from being written.
    if (!fs::exists(dir + "/origin", ec)) {
        const std::string text = origin + "\n";
        folder.create_file("", "origin", std::vector<uint8_t>(text.begin(), text.end()), none);
    }
    const std::vector<Version> kept = list_versions(history, origin, slot);
    std::vector<uint8_t> newest;
    // Only the newest version of this slot is compared: saving A, A, B, A keeps three versions. If
    // the newest cannot be read, the bytes are written as a new one.
    if (!kept.empty() && read_version(kept.front(), newest) && newest == bytes) {
        if (kept_as) *kept_as = kept.front().stamp;
        return {};
    }
    // Two versions within one microsecond, or a clock set back: the next free stamp.
    for (int tries = 0; tries < 1000; ++tries, ++when_us) {
        const std::string stamp = stamp_of(when_us);
        const std::string name = "SAVE" + std::to_string(slot) + "-" + stamp + ".ZKN";
        if (fs::exists(dir + "/" + name, ec)) continue;
        if (folder.create_file("", name, bytes, none)) {
            if (kept_as) *kept_as = stamp;
            return {};
        }
        // Taken before the message is built, because the string work may change errno. Zero leaves
        // the reason out.
        const int error = errno;
        return "cannot write " + dir + "/" + name + (error ? ": " + std::string(std::strerror(error)) : "");
    }
    return "no free name for a version in " + dir;
}

// Checks position by position against the pattern, where 0 stands for any digit: 20261 passes,
// 2026- does not, as the fifth character must be a digit.
bool is_stamp_beginning(const std::string& text) {
    static const char pattern[] = "00000000-000000.000000";
    if (text.empty() || text.size() > STAMP_SIZE) return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (pattern[i] == '0' ? text[i] < '0' || text[i] > '9' : text[i] != pattern[i]) return false;
    return true;
}

// 20261220-091803.123456 becomes 2026-12-20 09:18:03 UTC, without the microseconds; text of any
// other length comes back unchanged.
std::string stamp_time(const std::string& s) {
    if (s.size() != STAMP_SIZE) return s;
    return s.substr(0, 4) + "-" + s.substr(4, 2) + "-" + s.substr(6, 2) + " " + s.substr(9, 2) + ":" +
           s.substr(11, 2) + ":" + s.substr(13, 2) + " UTC";
}

// Nine is the length of SAVE3.ZKN; the test shuts out the bare digit that parse_slot also accepts.
int slot_of_file(const std::string& name) { return name.size() == 9 ? parse_slot(name) : -1; }

void keep_history(pc98::DosFiles& files, const std::string& program) {
    // program is captured by value because the callback outlives this call. A version that cannot
    // be kept is only reported on stderr.
    files.before_replace = [program](const pc98::Volume& volume, const std::string& folder,
                                     const std::string& name, const std::vector<uint8_t>& held) {
        if (slot_of_file(name) < 0) return;
        const std::string why =
            keep_version(history_folder(), volume.origin(folder), slot_of_file(name), held, now_us());
        if (!why.empty())
            std::fprintf(stderr, "%s: what %s held before this save is not kept in the history (%s)\n",
                         program.c_str(), name.c_str(), why.c_str());
    };
}

}  // namespace host
