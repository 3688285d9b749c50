/*
 * Lists the ten slots of a place, as lines of text or as JSON. verb_list resolves the place, makes
 * a machine on it, reads each slot into a SlotFile and formats that with list_line or list_entry.
 * A slot that is missing or cannot be read is a state to show, not a failure of the verb, so the
 * other slots are still listed.
 */
#include "host/slot_verbs.h"

#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#include "app/app.h"
#include "host/host.h"
#include "host/save_fields.h"
#include "platform/machine.h"

namespace host {

namespace {

using json = nlohmann::ordered_json;

// One slot file as a verb finds it: the DOS name it was found under (empty when
// missing), what became of reading it, and its size in bytes when it was opened.
struct SlotFile {
    int slot = 0;
    std::string file;
    SlotError state = SlotError::not_found;
    // Measured only for a file that is too short; -1 means not measured, or that opening it again
    // failed.
    int32_t size = -1;
    SaveImage image{};
};

// Seeking 0 bytes from the end (origin 2) returns the position there, which is the size.
int32_t file_size(const std::string& name) {
    const int16_t handle = pc98::dos_open(name.c_str(), pc98::OpenMode::read);
    if (handle < 0) return -1;
    const int32_t size = pc98::dos_seek(handle, 0, 2);
    pc98::dos_close(handle);
    return size;
}

// The image is meaningful only when the state is done; both formatters return before touching it
// otherwise.
SlotFile read_slot(int slot, pc98::OpenMode mode) {
    SlotFile f;
    f.slot = slot;
    f.file = find_slot_file(static_cast<int16_t>(slot));
    f.state = read_slot_file(static_cast<int16_t>(slot), &f.image, mode);
    if (f.state == SlotError::too_short) f.size = file_size(f.file);
    return f;
}

const char* state_name(SlotError state) {
    switch (state) {
    case SlotError::done: return "present";
    case SlotError::not_found: return "missing";
    case SlotError::too_short: return "too short";
    default: return "unreadable";
    }
}

std::string slot_name(int slot) { return reinterpret_cast<const char*>(slot_names[slot]); }

json list_entry(const SlotFile& f) {
    // A missing slot has no found name, so the standard one is shown instead.
    json j = {{"slot", f.slot}, {"file", f.file.empty() ? slot_name(f.slot) : f.file},
              {"state", state_name(f.state)}};
    if (f.state == SlotError::too_short) j["size"] = f.size;
    if (f.state != SlotError::done) return j;
    json names = json::array();
    // A record whose name starts with a NUL is an empty weapon place and is not counted.
    for (const WeaponRecord& w : f.image.weapons)
        if (w.name[0] != 0) names.push_back(name_text(w.name, sizeof w.name));
    j["weapons"] = names.size();
    j["names"] = names;
    j["items_all_set"] = items_all_set(f.image);
    // Copied into ints so that JSON shows a plain array of four numbers.
    j["expansions"] = json(std::vector<int>(f.image.expansions, f.image.expansions + 4));
    return j;
}

// "0  SAVE0.ZKN  present  3 weapons: A, B, C  items not all set  expansions 10 20 30 40"
std::string list_line(const SlotFile& f) {
    // Names go through printable here because the line may reach a terminal; list_entry leaves
    // that out, as the JSON writer escapes control characters itself.
    std::string line = std::to_string(f.slot) + "  " + printable(f.file.empty() ? slot_name(f.slot) : f.file) +
                       "  " + state_name(f.state);
    if (f.state == SlotError::too_short && f.size >= 0)
        line += " (" + std::to_string(f.size) + " of " + std::to_string(SAVE_IMAGE_SIZE) + " bytes)";
    if (f.state != SlotError::done) return line;
    constexpr int SHOWN_NAMES = 3;
    int count = 0;
    std::string names;
    for (const WeaponRecord& w : f.image.weapons) {
        if (w.name[0] == 0) continue;
        // Counting goes on after the third name, so the total is right: five weapons read "5
        // weapons: A, B, C, ...".
        if (++count <= SHOWN_NAMES) names += (count > 1 ? ", " : ": ") + printable(name_text(w.name, sizeof w.name));
    }
    if (count > SHOWN_NAMES) names += ", ...";
    line += "  " + std::to_string(count) + (count == 1 ? " weapon" : " weapons") + names;
    line += items_all_set(f.image) ? "  items all set" : "  items not all set";
    line += "  expansions";
    for (uint8_t e : f.image.expansions) line += " " + std::to_string(e);
    return line;
}

}  // namespace

int verb_list(const VerbArgs& args) {
    if (args.operands.size() > 1) usage_failure("more than one PLACE");
    const Place place =
        resolve_verb_place(args.operands.empty() ? std::nullopt : std::optional(args.operands[0]));
    // Not named again, but it must exist before the loop: the DOS calls beneath read_slot find the
    // slot files through its current directory.
    pc98::Machine machine(verb_machine_config(place));
    json all = json::array();
    std::string text;
    for (int slot = 0; slot < 10; ++slot) {
        const SlotFile f = read_slot(slot, pc98::OpenMode::read);
        if (args.has("--json"))
            all.push_back(list_entry(f));
        else
            text += list_line(f) + "\n";
    }
    // With replace, bytes that are not valid UTF-8, as a file name may hold, become U+FFFD; by
    // default dump would throw on them.
    if (args.has("--json")) text = all.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
    std::fputs(text.c_str(), stdout);
    return 0;
}

}  // namespace host
