#include "verbs/slot_verbs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>

#include <nlohmann/json.hpp>

#include "save/fields.h"
#include "save/save.h"
#include "safety/history.h"
#include "verbs/history_verbs.h"
#include "cli/exit_status.h"
#include "text/quote.h"
#include "verbs/save_fields.h"
#include "verbs/save_json.h"
#include "cli/std_streams.h"
#include "cli/whole_input.h"
#include "pc98/machine.h"
#include "storage/host_path.h"

namespace host {

namespace {

using json = nlohmann::ordered_json;

// A JSON document given to from-json is read whole; a dump is about 10 KB.
constexpr size_t JSON_INPUT_MAX = 1 << 20;

// One slot file as a verb finds it: the DOS name it was found under (empty when
// missing), what became of reading it and why, and its size in bytes when it was too
// short or too large.
struct SlotFile {
    int slot = 0;
    std::string file;
    SlotError state = SlotError::not_found;
    pc98::VolumeError cause = pc98::VolumeError::none;
    int64_t size = -1;
    SaveImage image{};
};

int32_t file_size(const std::string& name) {
    const int16_t handle = pc98::dos_open(name.c_str(), pc98::OpenMode::read);
    if (handle < 0) return -1;
    const int32_t size = pc98::dos_seek(handle, 0, 2);
    pc98::dos_close(handle);
    return size;
}

SlotFile read_slot(int slot, pc98::OpenMode mode) {
    SlotFile f;
    f.slot = slot;
    f.file = find_slot_file(static_cast<int16_t>(slot));
    f.state = read_slot_file(static_cast<int16_t>(slot), &f.image, mode);
    pc98::DosFiles& files = pc98::machine().files;
    f.cause = files.last_error;
    if (f.state == SlotError::too_short) f.size = file_size(f.file);
    if (f.state == SlotError::not_found) {
        // The search went on along PATH: ask the place's folder itself whether it could
        // be searched at all.
        files.current->find("", slot_name(slot), false);
        f.cause = files.current->fault();
    }
    if (f.cause == pc98::VolumeError::too_large)
        if (const auto entry = files.current->find("", f.file, false)) f.size = static_cast<int64_t>(entry->size);
    if (f.file.empty()) f.file = slot_name(slot);
    return f;
}

std::string slot_fault(const SlotFile& f) { return slot_file_fault(text::printable(f.file), f.cause, f.size); }

// " (the image file is read-only)": the cause of a failed write for a message, "" when
// not known.
std::string write_cause(pc98::VolumeError cause) {
    if (cause == pc98::VolumeError::none || cause == pc98::VolumeError::not_found) return "";
    return std::string(" (") + pc98::volume_error_text(cause) + ")";
}

// The slot, or the failure that ends the verb: 4 when there is no such file, 1 when
// it cannot be read or is too short to be a save.
SlotFile read_slot_or_fail(const SlotTarget& t, pc98::OpenMode mode) {
    SlotFile f = read_slot(t.slot, mode);
    const std::string file = text::printable(f.file);
    switch (f.state) {
    case SlotError::done: return f;
    case SlotError::not_found:
        if (f.cause == pc98::VolumeError::damaged_folder) fail(EXIT_HOST_FAILURE, slot_fault(f));
        fail(EXIT_NO_SUCH_SLOT, "no slot file " + file + " in " + text::printable(t.place.shown) + " or on PATH");
    case SlotError::too_short:
        fail(EXIT_HOST_FAILURE, file + " is too short to be a save (" + std::to_string(f.size) + " of " +
                                    std::to_string(SAVE_IMAGE_SIZE) + " bytes)");
    case SlotError::not_opened:
        if (const std::string why = slot_fault(f); !why.empty()) fail(EXIT_HOST_FAILURE, why);
        if (f.cause == pc98::VolumeError::read_only_file)
            fail(EXIT_HOST_FAILURE, file + " cannot be opened for writing: it is read-only");
        fail(EXIT_HOST_FAILURE, file + " cannot be opened" +
                                    (mode == pc98::OpenMode::read ? "" : " for writing (is it read-only?)"));
    default: fail(EXIT_HOST_FAILURE, file + " cannot be read");
    }
}

const char* state_name(const SlotFile& f) {
    switch (f.state) {
    case SlotError::done: return "present";
    case SlotError::not_found: return f.cause == pc98::VolumeError::damaged_folder ? "damaged folder" : "missing";
    case SlotError::too_short: return "too short";
    default:
        return f.cause == pc98::VolumeError::too_large      ? "too large"
               : f.cause == pc98::VolumeError::damaged_file ? "damaged"
                                                            : "unreadable";
    }
}

json list_entry(const SlotFile& f) {
    json j = {{"slot", f.slot}, {"file", f.file}, {"state", state_name(f)}};
    if (f.size >= 0) j["size"] = f.size;
    if (f.state != SlotError::done) return j;
    const json names = weapon_names(f.image);
    j["weapons"] = names.size();
    j["names"] = names;
    j["items_all_set"] = items_all_set(f.image);
    j["expansions"] = std::vector<int>(f.image.expansions, f.image.expansions + 4);
    return j;
}

std::string expansions_text(const SaveImage& image) {
    std::string text;
    for (uint8_t e : image.expansions) text += " " + std::to_string(e);
    return text;
}

// "0  SAVE0.ZKN  present  3 weapons: A, B, C  items not all set  expansions 10 20 30 40"
std::string list_line(const SlotFile& f) {
    std::string line = std::to_string(f.slot) + "  " + text::printable(f.file) + "  " + state_name(f);
    if (f.state == SlotError::too_short && f.size >= 0)
        line += " (" + std::to_string(f.size) + " of " + std::to_string(SAVE_IMAGE_SIZE) + " bytes)";
    else if (f.size >= 0)
        line += " (" + std::to_string(f.size) + " bytes)";
    if (f.state != SlotError::done) return line;
    line += "  " + weapons_summary(f.image);
    line += items_all_set(f.image) ? "  items all set" : "  items not all set";
    return line + "  expansions" + expansions_text(f.image);
}

// Text padded with blanks to `columns` as the screen counts them: a Shift-JIS byte a
// column (`sjis` is the field's own bytes up to its NUL).
std::string padded(const std::string& shown, const uint8_t* sjis, size_t size, size_t columns) {
    size_t used = std::find(sjis, sjis + size, uint8_t{0}) - sjis;
    while (used > 0 && sjis[used - 1] == ' ') --used;
    return shown + std::string(columns > used ? columns - used : 0, ' ');
}

// Rows of 16 bytes in hex, each with its offset in the image, also in hex.
std::string hex_rows(const SaveImage& image, const uint8_t* bytes, size_t n) {
    const size_t base = bytes - reinterpret_cast<const uint8_t*>(&image);
    std::string text;
    char cell[8];
    for (size_t i = 0; i < n; ++i) {
        if (i % 16 == 0) {
            std::snprintf(cell, sizeof cell, "  %04zx ", base + i);
            text += cell;
        }
        std::snprintf(cell, sizeof cell, " %02x", bytes[i]);
        text += cell;
        if (i % 16 == 15 || i + 1 == n) text += "\n";
    }
    return text;
}

// The weapon table's columns: the weapon's fields that are no bytes, each after two
// blanks, headed by its member; a text as wide as its field holds, left-aligned, a number
// as wide as its header or its lowest value, right-aligned.
size_t column_width(const SaveField& f) {
    if (f.type == FieldType::int16) return std::max(std::strlen(f.member), std::to_string(f.min).size());
    return f.width - 1u;
}

std::string right_aligned(const std::string& text, size_t width) {
    return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
}

std::string left_aligned(const std::string& text, size_t width) {
    return text + std::string(width > text.size() ? width - text.size() : 0, ' ');
}

std::string weapon_row(const SaveImage& image, int i) {
    const bool held = image.weapons[i].name[0] != 0;
    std::string row = "  " + std::to_string(i + 1);
    for (const SaveField& f : weapon_fields()) {
        if (f.type == FieldType::bytes) continue;
        const uint8_t* bytes = field_bytes(image, f, i);
        row += "  ";
        if (f.type == FieldType::int16) {
            row += right_aligned(get_value(image, Key{&f, i}), column_width(f));
        } else if (held) {
            row += padded(text::printable(name_text(bytes, f.width)), bytes, f.width, column_width(f));
        } else {
            // An entry without a weapon has no texts to show, only bytes (in dump --json).
            row += left_aligned(f.type == FieldType::name ? "(no weapon)" : "-", column_width(f));
        }
    }
    // A text column last would end in blanks.
    return row.erase(row.find_last_not_of(' ') + 1);
}

std::string dump_text(const SlotFile& f) {
    const SaveImage& image = f.image;
    const int count = weapon_count(image);
    std::string text = text::printable(f.file) + " (slot " + std::to_string(f.slot) + "): " + std::to_string(count) +
                       (count == 1 ? " weapon\n" : " weapons\n");
    std::string header = "  N";
    for (const SaveField& g : weapon_fields())
        if (g.type != FieldType::bytes)
            header += "  " + (g.type == FieldType::int16 ? right_aligned(g.member, column_width(g))
                                                         : left_aligned(g.member, column_width(g)));
    text += header.erase(header.find_last_not_of(' ') + 1) + "\n";
    for (int i = 0; i < WEAPON_ENTRIES; ++i) text += weapon_row(image, i) + "\n";
    // The indexed bytes a line each (items, expansions), their labels in one column, with
    // what their switch made of them.
    size_t label = 0;
    for (const SaveField& g : SAVE_FIELDS)
        if (g.type == FieldType::byte) label = std::max(label, std::strlen(g.member));
    for (const SaveField& g : SAVE_FIELDS) {
        if (g.type != FieldType::byte) continue;
        text += left_aligned(g.member, label);
        for (int k = 0; k < g.count; ++k) text += " " + std::to_string(field_bytes(image, g, k)[0]);
        if (const SaveField* whole = whole_of(g)) {
            const char* note = all_set(image, *whole) ? whole->when_set : whole->when_not;
            if (*note) text += "  (" + std::string(note) + ")";
        }
        text += "\n";
    }
    text += "Bytes the editor does not interpret, in hex, by their offset in the file (hex):\n";
    for_each_field([&](const SaveField& g, int i) {
        if (g.type == FieldType::bytes) text += field_key(g, i) + "\n" + hex_rows(image, field_bytes(image, g, i), g.width);
    });
    return text;
}

// A slot file missing in the place made whole from what `edit` makes of a blank image;
// there is nothing to back up, and nothing for the history to keep.
int create_slot(const VerbRun& run, const SlotTarget& t, bool dry_run, const std::function<void(SaveImage&)>& edit) {
    SaveImage image{};
    edit(image);
    const std::string name = slot_name(t.slot);
    if (dry_run) {
        std::printf("%s is missing and would be made\ndry run: nothing written\n", name.c_str());
        return 0;
    }
    refuse_other_writers(run, name);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&image);
    if (!write_whole(name, std::vector<uint8_t>(bytes, bytes + sizeof image)))
        fail(EXIT_HOST_FAILURE, name + " cannot be made in " + text::printable(t.place.shown));
    std::printf("wrote %s, which was missing (so there is no backup)\n", name.c_str());
    return 0;
}

std::optional<std::string> operand(const VerbRun& run, size_t i) {
    return i < run.operands.size() ? std::optional(run.operands[i]) : std::nullopt;
}

// [PLACE] SLOT as the first one or two of the verb's operands, of `count` in all, found
// and not yet opened (set_up opens it).
SlotTarget target_of(const VerbRun& run, size_t count) {
    return count == 2 ? resolve_slot_target(run, run.operands[0], run.operands[1], false)
                      : resolve_slot_target(run, std::nullopt, run.operands[0], false);
}

// The verb's set-up (set_up) on the place of `target`; the target on the place as set up.
SlotTarget set_up_target(VerbRun& run, const SlotTarget& target) {
    set_up(run, target.place);
    return SlotTarget{run.place, target.slot};
}

}  // namespace

int write_slot(VerbRun& run, const SlotTarget& target, const std::function<void(SaveImage&)>& edit,
               bool may_create) {
    // Locked, then mounted, with a machine on it that keeps what the slot held in the
    // history before it is replaced: the writers' entries declare it.
    const bool dry_run = run.has("--dry-run");
    const SlotTarget t = set_up_target(run, target);
    const std::string name = slot_name(t.slot);
    // The editor's save writes the slot file in the place only, never along PATH.
    const std::string found = find_slot_file(static_cast<int16_t>(t.slot));
    if (!found.empty() && found != name)
        fail(EXIT_NO_SUCH_SLOT, "no slot file " + name + " in " + text::printable(t.place.shown) + " (only " +
                                    text::printable(found) + " on PATH), where it would be written");
    if (may_create && found.empty()) return create_slot(run, t, dry_run, edit);
    const SlotFile f = read_slot_or_fail(t, pc98::OpenMode::read_write);
    SaveImage working = f.image;
    edit(working);
    const std::vector<std::string> changes = describe_changes(f.image, working);
    std::string text;
    for (const std::string& line : changes) text += line + "\n";
    uint8_t backup[10];
    make_backup_name(static_cast<int16_t>(t.slot), backup);
    const std::string backup_name = reinterpret_cast<const char*>(backup);
    // One look for other writers, for the slot file and its backup both.
    if (!dry_run && !changes.empty()) refuse_other_writers(run, name);
    if (dry_run)
        text += changes.empty() ? "dry run: no change\n" : "dry run: nothing written\n";
    else if (changes.empty())
        text += "no change; nothing written\n";
    std::fputs(text.c_str(), stdout);
    if (dry_run || changes.empty()) return 0;

    const SlotError written = write_slot_files(slot_names[t.slot], backup, &f.image, &working);
    const std::string cause = write_cause(pc98::machine().files.last_error);
    switch (written) {
    case SlotError::done: break;
    case SlotError::backup_not_created:
    case SlotError::backup_not_written:
        fail(EXIT_HOST_FAILURE,
             "the backup " + backup_name + " cannot be written" + cause + "; " + name + " is unchanged");
    default: fail(EXIT_HOST_FAILURE, name + " cannot be written" + cause + "; " + backup_name + " holds it as it was");
    }
    std::printf("wrote %s; %s holds it as it was\n", text::printable(f.file).c_str(), backup_name.c_str());
    return 0;
}

SaveImage read_slot_image(const SlotTarget& t) { return read_slot_or_fail(t, pc98::OpenMode::read).image; }

namespace {

// The document for from-json, read whole from FILE or standard input ("-").
std::string read_json_input(const std::string& file) {
    std::string text;
    if (file == "-" && !standard_input_open()) usage_failure("no JSON input: standard input is closed");
    if (const std::string why = read_whole_input(file, JSON_INPUT_MAX, true, text); !why.empty())
        usage_failure((file == "-" ? "cannot read the JSON from standard input"
                                   : "cannot read the JSON file " + text::quote(file)) +
                      ": " + why);
    return text;
}

}  // namespace

int verb_list(VerbRun& run) {
    if (run.operands.size() > 1) usage_failure("more than one PLACE");
    set_up(run, resolve_verb_place(run, operand(run, 0), false));
    // A folder zkedit found by itself is named, apart from the listing itself (outside
    // text, as every place a message names: the image's name is the user's).
    if (run.place.folder_chosen)
        std::fprintf(stderr, "%s list: the slots of %s\n", run.program.c_str(),
                     text::printable(run.place.title).c_str());
    json all = json::array();
    std::string text;
    bool found = false, fault = false;
    for (int slot = 0; slot < 10; ++slot) {
        const SlotFile f = read_slot(slot, pc98::OpenMode::read);
        found = found || f.state != SlotError::not_found;
        fault = fault || (f.state == SlotError::not_found && f.cause != pc98::VolumeError::none &&
                          f.cause != pc98::VolumeError::not_found);
        if (run.has("--json"))
            all.push_back(list_entry(f));
        else
            text += list_line(f) + "\n";
    }
    if (run.has("--json")) text = json_text(all);
    std::fputs(text.c_str(), stdout);
    // Ten "missing" lines alone look like a listing gone wrong: say where zkedit looked.
    if (!fault && slot_files_here() == 0) {
        std::error_code ec;
        // Named as "the slots of" names it: an image as its title, a folder in full.
        const std::string where =
            run.place.image ? run.place.title
                            : text::printable(pc98::utf8_path(
                                  std::filesystem::absolute(pc98::fs_path(run.place.folder), ec).lexically_normal()));
        std::fprintf(stderr, "%s list: %s holds no slot files (SAVE0.ZKN ... SAVE9.ZKN)%s\n", run.program.c_str(),
                     where.c_str(), found ? "; those listed were found along PATH" : "");
    }
    return 0;
}

int verb_dump(VerbRun& run) {
    const size_t n = run.operands.size();
    if (n < 1 || n > 2) usage_failure(n ? "too many arguments" : "no SLOT given");
    const SlotTarget t = set_up_target(run, target_of(run, n));
    const SlotFile f = read_slot_or_fail(t, pc98::OpenMode::read);
    const std::string text = run.has("--json") ? image_json(f.image, f.slot, f.file) : dump_text(f);
    std::fputs(text.c_str(), stdout);
    return 0;
}

int verb_get(VerbRun& run) {
    const size_t n = run.operands.size();
    if (n < 2 || n > 3) usage_failure(n < 2 ? "SLOT and KEY are needed" : "too many arguments");
    const std::optional<Key> key = parse_key(run.operands[n - 1]);
    if (!key) usage_failure("no key " + text::quote(run.operands[n - 1]));
    const SlotTarget t = set_up_target(run, target_of(run, n - 1));
    const SlotFile f = read_slot_or_fail(t, pc98::OpenMode::read);
    std::printf("%s\n", text::printable(get_value(f.image, *key)).c_str());
    return 0;
}

int verb_set(VerbRun& run) {
    // [PLACE] SLOT, then KEY=VALUE...: a slot or place never holds '=' where a PLACE SLOT
    // pair stands, so the second operand tells which.
    const size_t n = run.operands.size();
    const size_t lead = n >= 2 && run.operands[1].find('=') == std::string::npos ? 2 : 1;
    if (n <= lead) usage_failure(n ? "no KEY=VALUE given" : "no SLOT given");
    std::vector<std::pair<Key, std::string>> changes;
    for (size_t i = lead; i < n; ++i) {
        const std::string& arg = run.operands[i];
        const size_t eq = arg.find('=');
        if (eq == std::string::npos) usage_failure(text::quote(arg) + " is not KEY=VALUE");
        const std::optional<Key> key = parse_key(arg.substr(0, eq));
        if (!key) usage_failure("no key " + text::quote(arg.substr(0, eq)));
        changes.emplace_back(*key, arg.substr(eq + 1));
    }
    return write_slot(run, target_of(run, lead), [&](SaveImage& image) {
        for (const auto& [key, value] : changes)
            if (const std::string why = set_value(image, key, value); !why.empty()) usage_failure(why);
    });
}

int verb_from_json(VerbRun& run) {
    // [PLACE] SLOT [FILE|-]: of two operands, a second that is a slot makes them PLACE SLOT.
    const size_t n = run.operands.size();
    if (n < 1 || n > 3) usage_failure(n ? "too many arguments" : "no SLOT given");
    const size_t lead = n == 3 || (n == 2 && parse_slot(run.operands[1]) >= 0) ? 2 : 1;
    const std::string file = n > lead ? run.operands[lead] : "-";
    const SlotTarget t = target_of(run, lead);
    const std::string text = read_json_input(file);
    return write_slot(run, t, [&](SaveImage& image) {
        if (const std::string why = apply_json(image, text); !why.empty()) usage_failure(why);
    });
}

}  // namespace host
