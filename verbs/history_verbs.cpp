#include "verbs/history_verbs.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <deque>
#include <optional>

#include <nlohmann/json.hpp>

#include "save/save.h"
#include "safety/history.h"
#include "cli/exit_status.h"
#include "text/quote.h"
#include "verbs/save_fields.h"
#include "verbs/save_json.h"
#include "pc98/machine.h"

namespace host {

namespace {

using json = nlohmann::ordered_json;
using Bytes = std::vector<uint8_t>;

// The slot file in the place itself, where saves write it (not along PATH).
struct SlotNow {
    std::string file;    // as stored, or SAVEn.ZKN when there is none
    bool present = false;
    Bytes bytes;
    std::string unread;   // present but not read: "too large" or "damaged"; "" when read
    pc98::VolumeError cause = pc98::VolumeError::none;
    int64_t size = -1;
};

// A slot file too large or damaged is present and unread, never read into memory (nor
// kept in the history); a folder that cannot be searched, or a file the host cannot
// read, ends the verb.
SlotNow slot_now(pc98::Machine& machine, int slot) {
    SlotNow now;
    now.file = slot_name(slot);
    pc98::Volume& place = *machine.files.current;
    const auto entry = place.find("", now.file, false);
    if (!entry && place.fault() == pc98::VolumeError::damaged_folder)
        fail(EXIT_HOST_FAILURE, slot_file_fault(now.file, place.fault()));
    if (!entry) return now;
    now.file = entry->name;
    now.present = true;
    if (place.read_file("", entry->name, now.bytes)) return now;
    now.cause = place.fault();
    now.size = static_cast<int64_t>(entry->size);
    if (now.cause == pc98::VolumeError::too_large) now.unread = "too large";
    else if (now.cause == pc98::VolumeError::damaged_file) now.unread = "damaged";
    else fail(EXIT_HOST_FAILURE, text::printable(now.file) + " cannot be read");
    return now;
}

std::string history_or_fail() {
    const std::string history = history_folder();
    if (history.empty()) fail(EXIT_HOST_FAILURE, std::string("no history: ") + NO_HISTORY_FOLDER);
    return history;
}

// What a version's file holds: its bytes, or only its size when it is past the cap of a
// slot file (never read).
struct Kept {
    Bytes bytes;
    int64_t too_large = -1;
    bool operator==(const Kept& o) const { return too_large < 0 && o.too_large < 0 && bytes == o.bytes; }
};

// A version's file as `history` shows it: one that cannot be read at all ends the verb.
Kept read_kept(const Version& v) {
    Kept k;
    const VersionRead r = read_version(v, k.bytes);
    if (r.result == VersionRead::unreadable) fail(EXIT_HOST_FAILURE, r.error);
    k.too_large = r.size;
    return k;
}

// The save image at the start of `bytes`; false when they are too short to hold one.
bool image_of(const Bytes& bytes, SaveImage& image) {
    if (bytes.size() < SAVE_IMAGE_SIZE) return false;
    std::memcpy(&image, bytes.data(), sizeof image);
    return true;
}

// A version's summary: its weapons, or what keeps it from being a save.
std::string summary(const Kept& kept) {
    if (kept.too_large >= 0)
        return "too large to be a slot file (" + std::to_string(kept.too_large) + " bytes; more than 16 MiB is never read)";
    SaveImage image;
    if (!image_of(kept.bytes, image))
        return "too short (" + std::to_string(kept.bytes.size()) + " of " + std::to_string(SAVE_IMAGE_SIZE) + " bytes)";
    return weapons_summary(image);
}

// The members of one version's entry in `history --json`, written as json_text writes
// the whole list (an element of it: members indented four blanks), straight as text:
// thousands of versions are written one by one.
std::string json_string(const std::string& text) {
    return json(text).dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string json_strings(const std::vector<std::string>& items) {
    if (items.empty()) return "[]";
    std::string text = "[";
    for (size_t i = 0; i < items.size(); ++i) text += (i ? ",\n      " : "\n      ") + json_string(items[i]);
    return text + "\n    ]";
}

// The weapons and names of a save, those of the save before when its name fields hold
// the same bytes (the versions of a slot mostly share their weapons).
struct NamesSeen {
    std::array<uint8_t, 9 * sizeof(WeaponRecord::name)> fields{};
    std::string members;
    bool any = false;
    const std::string& of(const SaveImage& image) {
        std::array<uint8_t, 9 * sizeof(WeaponRecord::name)> now;
        for (size_t i = 0; i < 9; ++i)
            std::memcpy(now.data() + i * sizeof(WeaponRecord::name), image.weapons[i].name, sizeof(WeaponRecord::name));
        if (!any || now != fields) {
            std::vector<std::string> names;
            for (const json& name : weapon_names(image)) names.push_back(name.get<std::string>());
            members = ",\n    \"weapons\": " + std::to_string(names.size()) + ",\n    \"names\": " + json_strings(names);
            fields = now;
            any = true;
        }
        return members;
    }
};

// The entry up to its changes (left open: `changes` and `differs_now` follow).
std::string version_entry(const Version& v, const std::string& file, const Kept& kept, const SlotNow& now,
                          NamesSeen& seen) {
    std::string text = "{\n    \"slot\": " + std::to_string(v.slot) + ",\n    \"file\": " + json_string(file) +
                       ",\n    \"version\": " + json_string(v.stamp) + ",\n    \"time\": " +
                       json_string(stamp_time(v.stamp)) + ",\n    \"bytes\": " +
                       std::to_string(kept.too_large >= 0 ? static_cast<uint64_t>(kept.too_large) : kept.bytes.size());
    if (SaveImage image; kept.too_large < 0 && image_of(kept.bytes, image)) text += seen.of(image);
    text += ",\n    \"same_as_now\": ";
    text += now.present && now.unread.empty() ? (kept == Kept{now.bytes} ? "true" : "false") : "null";
    return text + ",\n    \"path\": " + json_string(v.path);
}

// How `after` differs from `before`, which differ: with `lines`, as set and diff say it
// ("weapons.2.ammo: 300 -> 77"), else the keys; or what keeps them from being compared
// field by field.
std::vector<std::string> differences(const Kept& before, const Kept& after, bool lines) {
    SaveImage a, b;
    if (before.too_large >= 0 || after.too_large >= 0 || !image_of(before.bytes, a) || !image_of(after.bytes, b))
        return {"the file's length"};
    std::vector<std::string> found = lines ? describe_changes(a, b) : changed_keys(a, b);
    if (found.empty()) found.push_back("bytes past the save");
    return found;
}

// "weapons.1.power, items.1, items.2, ... (16 in all)": the first three of `items`.
std::string first_of(const std::vector<std::string>& items, const char* separator) {
    constexpr size_t SHOWN = 3;
    std::string text;
    for (size_t i = 0; i < items.size() && i < SHOWN; ++i) text += (i ? separator : "") + items[i];
    if (items.size() > SHOWN) text += separator + std::string("... (") + std::to_string(items.size()) + " in all)";
    return text;
}

}  // namespace

const Version& named_version(const std::vector<Version>& versions, const std::string& name,
                             const std::string& file) {
    std::vector<const Version*> found;
    for (const Version& v : versions)
        if (v.stamp.compare(0, name.size(), name) == 0) found.push_back(&v);
    if (found.empty()) fail(EXIT_NO_SUCH_SLOT, "no version " + text::printable(name) + " of " + file + " is kept");
    if (found.size() > 1)
        usage_failure("VERSION " + text::quote(name) + " is the beginning of " + std::to_string(found.size()) +
                      " versions of " + file + " (" + found[0]->stamp + ", " + found[1]->stamp +
                      (found.size() > 2 ? ", ..." : "") + "); give more of the stamp");
    return *found.front();
}

Bytes version_bytes(const Version& v, const std::string& after) {
    Bytes bytes;
    const VersionRead r = read_version(v, bytes);
    if (r.result == VersionRead::read) return bytes;
    if (r.result == VersionRead::too_large)
        fail(EXIT_HOST_FAILURE, slot_file_fault("the version file " + text::printable(v.path),
                                                pc98::VolumeError::too_large, r.size) + after);
    fail(EXIT_HOST_FAILURE, r.error + after);
}

bool write_whole(const std::string& file, const Bytes& bytes) {
    const int16_t handle = pc98::dos_create(file.c_str());
    bool written = handle >= 0;
    for (size_t done = 0; written && done < bytes.size();) {
        const auto part = static_cast<uint16_t>(std::min<size_t>(bytes.size() - done, 0x8000));
        written = pc98::dos_write_file(handle, bytes.data() + done, part) == part;
        done += part;
    }
    written = written && pc98::dos_commit(handle) == 0;
    return handle >= 0 && pc98::dos_close(handle) == 0 && written;
}

int verb_history(VerbRun& run) {
    const size_t n = run.operands.size();
    if (n > 2) usage_failure("too many arguments");
    Place found;
    int slot = -1;
    if (n == 2) {
        const SlotTarget t = resolve_slot_target(run, run.operands[0], run.operands[1], false);
        found = t.place;
        slot = t.slot;
    } else if (n == 1 && parse_slot(run.operands[0]) >= 0) {
        found = resolve_verb_place(run, std::nullopt, false);
        slot = parse_slot(run.operands[0]);
    } else {
        found = resolve_verb_place(run, n == 1 ? std::optional(run.operands[0]) : std::nullopt, false);
        slot = found.slot;
    }
    set_up(run, std::move(found));
    const Place& place = run.place;
    pc98::Machine& machine = *run.machine;
    const std::vector<Version> versions =
        list_versions(history_or_fail(), machine.files.current->origin(""), slot);

    // Streamed, newest first: a version is written out once the one kept before it of
    // the same slot is read (what changed from it is known then) and all before it are
    // out, so that no more than one version a slot is held in memory, and the lines
    // waiting behind it.
    struct Entry {
        Version v;
        Kept kept;        // until what changed from the version before is known
        bool ready = false;
        std::optional<std::vector<std::string>> changes;   // none: the oldest kept
        std::string head, tail;                            // the line around the changes
        std::string j;                                     // --json: the entry up to its changes
        std::optional<std::vector<std::string>> differs_now;
    };
    const bool as_json = run.has("--json");
    SlotNow now[10];
    bool looked[10] = {};
    std::deque<Entry> waiting;
    NamesSeen names_seen;
    Entry* unmatched[10] = {};
    bool any = false;
    auto write_ready = [&] {
        while (!waiting.empty() && waiting.front().ready) {
            Entry& e = waiting.front();
            std::string text;
            if (as_json) {
                text = (any ? ",\n  " : "[\n  ") + e.j + ",\n    \"changes\": " +
                       (e.changes ? json_strings(*e.changes) : "null") + ",\n    \"differs_now\": " +
                       (e.differs_now ? json_strings(*e.differs_now) : "null") + "\n  }";
            } else {
                text = e.head +
                       (!e.changes           ? "  the oldest kept"
                        : e.changes->empty() ? "  the same as the version before"
                                             : "  changed " + first_of(*e.changes, ", ")) +
                       e.tail + "\n";
            }
            std::fputs(text.c_str(), stdout);
            any = true;
            waiting.pop_front();
        }
    };
    for (const Version& v : versions) {
        Entry e;
        e.v = v;
        e.kept = read_kept(v);
        // What changed in the version kept after this one (newer, of the same slot).
        if (Entry* later = unmatched[v.slot]) {
            if (later->kept == e.kept) later->changes.emplace();
            else later->changes = differences(e.kept, later->kept, false);
            later->ready = true;
            later->kept = Kept{};
        }
        // The newest version of a slot (the first listed) says how the slot file differs now.
        const bool newest = !looked[v.slot];
        if (newest) now[v.slot] = slot_now(machine, v.slot);
        looked[v.slot] = true;
        const SlotNow& current = now[v.slot];
        const bool compared = current.present && current.unread.empty();
        const bool same = compared && e.kept == Kept{current.bytes};
        if (newest && compared && !same) e.differs_now = differences(e.kept, Kept{current.bytes}, true);
        if (as_json) {
            e.j = version_entry(v, current.file, e.kept, current, names_seen);
        } else {
            e.head = text::printable(current.file) + "  " + v.stamp + "  " + stamp_time(v.stamp) + "  " +
                     summary(e.kept);
            e.tail = !current.present           ? "  the slot file is missing"
                     : !current.unread.empty() ? "  the slot file is " + current.unread
                     : same                    ? "  same as the slot file now"
                     : e.differs_now           ? "  differs from the slot file now: " + first_of(*e.differs_now, "; ")
                                               : "  differs from the slot file now";
        }
        waiting.push_back(std::move(e));
        unmatched[v.slot] = &waiting.back();
        write_ready();
    }
    // The rest are the oldest kept of their slots.
    for (Entry& e : waiting) e.ready = true;
    write_ready();
    if (as_json)
        std::fputs(any ? "\n]\n" : "[]\n", stdout);
    else if (versions.empty())
        std::fputs(("no versions of " + (slot >= 0 ? slot_name(slot) + " in " : "") + text::printable(place.shown) +
                    " are kept\n").c_str(), stdout);
    return 0;
}

int verb_restore(VerbRun& run) {
    const std::vector<std::string>& op = run.operands;
    if (op.empty() || op.size() > 3) usage_failure(op.empty() ? "no SLOT given" : "too many arguments");
    // [PLACE] SLOT [VERSION]: a second of two operands that begins a stamp, and is no
    // SLOT, is a version.
    const bool has_version =
        op.size() == 3 || (op.size() == 2 && parse_slot(op[1]) < 0 && is_stamp_beginning(op[1]));
    const SlotTarget found = op.size() - has_version == 2 ? resolve_slot_target(run, op[0], op[1], false)
                                                          : resolve_slot_target(run, std::nullopt, op[0], false);
    const std::string version_name = has_version ? op.back() : "";
    if (has_version && !is_stamp_beginning(version_name))
        usage_failure("bad VERSION " + text::quote(version_name) +
                      " (a stamp as zkedit history shows it, or a beginning of one)");

    set_up(run, found.place);   // locked, then mounted, as every writer
    const ReuseListing once;    // under the lock: the versions listed once, for all looks below
    const SlotTarget t{run.place, found.slot};
    pc98::Machine& machine = *run.machine;
    const std::string history = history_or_fail();
    const std::string origin = machine.files.current->origin("");
    const std::string file = slot_name(t.slot);
    if (list_versions(history, origin, t.slot, 1).empty())
        fail(EXIT_NO_SUCH_SLOT, "no version of " + file + " in " + text::printable(t.place.shown) + " is kept");
    const SlotNow now = slot_now(machine, t.slot);
    // What it holds could not be kept first, and a restore keeps it first.
    if (!now.unread.empty())
        fail(EXIT_HOST_FAILURE, slot_file_fault(text::printable(now.file), now.cause, now.size) + "; nothing written");

    // The version named (found by its name, the only one read), else the newest that
    // differs from the slot file now, read newest first: the first few, then the rest.
    std::optional<Version> chosen;
    Bytes bytes;
    if (has_version) {
        chosen = named_version(versions_named(history, origin, t.slot, version_name), version_name, file);
        bytes = version_bytes(*chosen, "; nothing written");
    }
    size_t seen = 0;
    for (const size_t limit : {size_t{4}, SIZE_MAX}) {
        if (chosen) break;
        const std::vector<Version> newest = list_versions(history, origin, t.slot, limit);
        for (; !chosen && seen < newest.size(); ++seen) {
            bytes = version_bytes(newest[seen], "; nothing written");
            if (!now.present || bytes != now.bytes) chosen = newest[seen];
        }
        if (newest.size() < limit) break;
    }
    if (!chosen) fail(EXIT_NO_SUCH_SLOT, "every kept version of " + file + " is what it holds now");

    if (now.present && bytes == now.bytes) {
        std::printf("%s already holds the version of %s; nothing written\n", text::printable(now.file).c_str(),
                    stamp_time(chosen->stamp).c_str());
        return 0;
    }
    refuse_other_writers(run, now.file);
    // A restore puts back only after what the file holds now is in the history.
    std::string kept;
    if (now.present) {
        const KeepAttempt attempt = keep_version(history, origin, t.slot, now.bytes, now_us());
        if (attempt.result == KeepAttempt::not_kept)
            fail(EXIT_HOST_FAILURE, "what " + text::printable(now.file) + " holds now cannot be kept (" +
                                        attempt.error + "); nothing written");
        kept = attempt.stamp;
    }
    if (!write_whole(now.file, bytes)) {
        const pc98::VolumeError cause = machine.files.last_error;
        fail(EXIT_HOST_FAILURE, text::printable(now.file) + " cannot be written (" +
                                    (cause == pc98::VolumeError::none || cause == pc98::VolumeError::not_found
                                         ? "is it read-only?"
                                         : pc98::volume_error_text(cause)) +
                                    "); it is as it was");
    }
    if (run.has("--json")) {
        const json j = {{"slot", t.slot}, {"file", now.file}, {"restored", chosen->stamp},
                        {"kept", kept.empty() ? json(nullptr) : json(kept)}};
        std::fputs(json_text(j).c_str(), stdout);
    } else {
        std::printf("restored %s to the version of %s (%s)", text::printable(now.file).c_str(),
                    stamp_time(chosen->stamp).c_str(), chosen->stamp.c_str());
        if (kept.empty()) std::printf("\n");
        else std::printf("; what it held is kept as %s\n", kept.c_str());
    }
    return 0;
}

}  // namespace host
