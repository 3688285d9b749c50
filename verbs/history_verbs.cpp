#include "verbs/history_verbs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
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
    else fail(EXIT_HOST_FAILURE, printable(now.file) + " cannot be read");
    return now;
}

std::string history_or_fail() {
    const std::string history = history_folder();
    if (history.empty()) fail(EXIT_HOST_FAILURE, "no history: neither XDG_STATE_HOME nor HOME is set");
    return history;
}

// The save image at the start of `bytes`; false when they are too short to hold one.
bool image_of(const Bytes& bytes, SaveImage& image) {
    if (bytes.size() < SAVE_IMAGE_SIZE) return false;
    std::memcpy(&image, bytes.data(), sizeof image);
    return true;
}

// A version's summary: its weapons, or what keeps it from being a save.
std::string summary(const Bytes& bytes) {
    SaveImage image;
    if (!image_of(bytes, image))
        return "too short (" + std::to_string(bytes.size()) + " of " + std::to_string(SAVE_IMAGE_SIZE) + " bytes)";
    return weapons_summary(image);
}

json version_entry(const Version& v, const std::string& file, const Bytes& bytes, const SlotNow& now) {
    json j = {{"slot", v.slot}, {"file", file}, {"version", v.stamp}, {"time", stamp_time(v.stamp)},
              {"bytes", bytes.size()}};
    if (SaveImage image; image_of(bytes, image)) {
        const json names = weapon_names(image);
        j["weapons"] = names.size();
        j["names"] = names;
    }
    j["same_as_now"] = now.present && now.unread.empty() ? json(bytes == now.bytes) : json(nullptr);
    j["path"] = v.path;
    return j;
}

// How `after` differs from `before`, which differ: with `lines`, as set and diff say it
// ("weapons.2.ammo: 300 -> 77"), else the keys; or what keeps them from being compared
// field by field.
std::vector<std::string> differences(const Bytes& before, const Bytes& after, bool lines) {
    SaveImage a, b;
    if (!image_of(before, a) || !image_of(after, b)) return {"the file's length"};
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
    if (found.empty()) fail(EXIT_NO_SUCH_SLOT, "no version " + printable(name) + " of " + file + " is kept");
    if (found.size() > 1)
        usage_failure("VERSION " + quote(name) + " is the beginning of " + std::to_string(found.size()) +
                      " versions of " + file + " (" + found[0]->stamp + ", " + found[1]->stamp +
                      (found.size() > 2 ? ", ..." : "") + "); give more of the stamp");
    return *found.front();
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

    std::vector<Bytes> kept(versions.size());
    for (size_t i = 0; i < versions.size(); ++i)
        if (!read_version(versions[i], kept[i]))
            fail(EXIT_HOST_FAILURE, "the version " + versions[i].path + " cannot be read");
    // Each version against the one kept before it of the same slot (the next one down).
    std::vector<std::optional<std::vector<std::string>>> changes(versions.size());
    for (size_t i = 0; i < versions.size(); ++i)
        for (size_t j = i + 1; j < versions.size(); ++j) {
            if (versions[j].slot != versions[i].slot) continue;
            if (kept[i] == kept[j]) changes[i].emplace();
            else changes[i] = differences(kept[j], kept[i], false);
            break;
        }

    SlotNow now[10];
    bool looked[10] = {};
    json all = json::array();
    std::string text;
    for (size_t i = 0; i < versions.size(); ++i) {
        const Version& v = versions[i];
        // The newest version of a slot (the first listed) says how the slot file differs now.
        const bool newest = !looked[v.slot];
        if (newest) now[v.slot] = slot_now(machine, v.slot);
        looked[v.slot] = true;
        const SlotNow& current = now[v.slot];
        const Bytes& bytes = kept[i];
        const bool compared = current.present && current.unread.empty();
        std::optional<std::vector<std::string>> now_differs;
        if (newest && compared && bytes != current.bytes) now_differs = differences(bytes, current.bytes, true);
        if (run.has("--json")) {
            json entry = version_entry(v, current.file, bytes, current);
            entry["changes"] = changes[i] ? json(*changes[i]) : json(nullptr);
            entry["differs_now"] = now_differs ? json(*now_differs) : json(nullptr);
            all.push_back(entry);
            continue;
        }
        text += printable(current.file) + "  " + v.stamp + "  " + stamp_time(v.stamp) + "  " + summary(bytes) +
                (!changes[i]           ? "  the oldest kept"
                 : changes[i]->empty() ? "  the same as the version before"
                                       : "  changed " + first_of(*changes[i], ", ")) +
                (!current.present           ? "  the slot file is missing"
                 : !current.unread.empty() ? "  the slot file is " + current.unread
                 : bytes == current.bytes  ? "  same as the slot file now"
                 : now_differs             ? "  differs from the slot file now: " + first_of(*now_differs, "; ")
                                           : "  differs from the slot file now") +
                "\n";
    }
    if (run.has("--json"))
        text = json_text(all);
    else if (versions.empty())
        text = "no versions of " + (slot >= 0 ? slot_name(slot) + " in " : "") + printable(place.shown) +
               " are kept\n";
    std::fputs(text.c_str(), stdout);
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
        usage_failure("bad VERSION " + quote(version_name) +
                      " (a stamp as zkedit history shows it, or a beginning of one)");

    set_up(run, found.place);   // locked, then mounted, as every writer
    const SlotTarget t{run.place, found.slot};
    pc98::Machine& machine = *run.machine;
    const std::string history = history_or_fail();
    const std::string origin = machine.files.current->origin("");
    const std::vector<Version> versions = list_versions(history, origin, t.slot);
    const std::string file = slot_name(t.slot);
    if (versions.empty())
        fail(EXIT_NO_SUCH_SLOT, "no version of " + file + " in " + printable(t.place.shown) + " is kept");
    const SlotNow now = slot_now(machine, t.slot);
    // What it holds could not be kept first, and a restore keeps it first.
    if (!now.unread.empty()) fail(EXIT_HOST_FAILURE, slot_file_fault(printable(now.file), now.cause, now.size) + "; nothing written");

    // The version named, else the newest that differs from the slot file now.
    const Version* chosen = has_version ? &named_version(versions, version_name, file) : nullptr;
    Bytes bytes;
    for (const Version& v : versions) {
        if (chosen && &v != chosen) continue;
        if (!read_version(v, bytes)) fail(EXIT_HOST_FAILURE, "the version " + v.path + " cannot be read");
        if (chosen || !now.present || bytes != now.bytes) {
            chosen = &v;
            break;
        }
    }
    if (!chosen) fail(EXIT_NO_SUCH_SLOT, "every kept version of " + file + " is what it holds now");

    if (now.present && bytes == now.bytes) {
        std::printf("%s already holds the version of %s; nothing written\n", printable(now.file).c_str(),
                    stamp_time(chosen->stamp).c_str());
        return 0;
    }
    refuse_other_writers(run, now.file);
    // A restore puts back only after what the file holds now is in the history.
    std::string kept;
    if (now.present) {
        const std::string why = keep_version(history, origin, t.slot, now.bytes, now_us(), &kept);
        if (!why.empty())
            fail(EXIT_HOST_FAILURE, "what " + printable(now.file) + " holds now cannot be kept (" + why +
                                        "); nothing written");
    }
    if (!write_whole(now.file, bytes)) {
        const pc98::VolumeError cause = machine.files.last_error;
        fail(EXIT_HOST_FAILURE, printable(now.file) + " cannot be written (" +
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
        std::printf("restored %s to the version of %s (%s)", printable(now.file).c_str(),
                    stamp_time(chosen->stamp).c_str(), chosen->stamp.c_str());
        if (kept.empty()) std::printf("\n");
        else std::printf("; what it held is kept as %s\n", kept.c_str());
    }
    return 0;
}

}  // namespace host
