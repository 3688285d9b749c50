#include "verbs/verbs.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "cli/exit_status.h"
#include "safety/history.h"
#include "safety/in_use.h"
#include "text/quote.h"
#include "verbs/history_verbs.h"
#include "verbs/save_fields.h"
#include "verbs/slot_tools.h"
#include "verbs/slot_verbs.h"

namespace host {

namespace {

const char PLACE_AND_SLOT[] =
    "PLACE is a folder (default: $ZKEDIT_PLACE if set, else the working directory), a\n"
    "slot file (its folder), a disk image or IMAGE::FOLDER; --partition N and --disk N\n"
    "choose inside an image. SLOT is 0-9 or a slot file name such as SAVE3.ZKN, in any\n"
    "case.\n";

// What the verbs' statuses mean, as the exit status table says it for them.
const char VERB_STATUS[] =
    "Exit status: 0 done; 1 an I/O, image or lock failure; 2 a usage error (bad option,\n"
    "key, value or JSON); 4 no such slot file (or version).\n";

#define SOURCE_TEXT                                                                   \
    "a SLOT of PLACE, a slot file of another place (dir/SAVE1.ZKN, a path with a '/',\n" \
    "or IMAGE::SAVE1.ZKN, IMAGE::FOLDER/SAVE1.ZKN), or a kept version of either,\n"      \
    "SOURCE@VERSION (1@20261220-1005: a stamp as history shows it, or any unique\n"      \
    "beginning of one).\n"

// The ranges and the texts' room, as set's help says them, from the save's fields.
std::string values_help() {
    auto first = [](FieldType type) -> const SaveField& {
        for (const SaveField& f : SAVE_FIELDS)
            if (f.type == type) return f;
        throw std::logic_error("no such field in the save's table");
    };
    auto range = [](const SaveField& f) { return std::to_string(f.min) + " to " + std::to_string(f.max); };
    return "Numbers are decimal: " + range(first(FieldType::int16)) + " for the weapon values, " +
           range(first(FieldType::byte)) + " for a byte.\nA name or suffix must have a Shift-JIS form that fits its field (" +
           std::to_string(first(FieldType::name).width - 1) + " and " + std::to_string(first(FieldType::text).width - 1) +
           " bytes);\n";
}

#define FORCE_TEXT                                                                    \
    "While another program (an emulator) has the disk image or the slot file open for\n" \
    "writing, nothing is written: status 1, naming the program and its process.\n"

// The verbs, in the order zkedit --help lists them.
const Verb VERBS[] = {
    {"list", "[--json] [PLACE]", "one line a slot: file, state, weapons, items, expansions",
     "Shows the ten slots, one line each: number, file name, state (present, missing,\n"
     "too short, too large, damaged, damaged folder, unreadable), the weapon count with\n"
     "the first names, whether the items are all set, and the four expansion values.\n"
     "Slots are found as the editor finds them: the folder first, then the folders of\n"
     "PATH, names in any case. A place with no slot files of its own is named on\n"
     "stderr as such (the status stays 0).\n"
     "  --json   a JSON array of the same, one object a slot\n",
     {"--json"}, verb_list, READS_PLACE | NEEDS_MACHINE},
    {"dump", "[--json] [PLACE] SLOT", "the whole slot, readable or as JSON that from-json takes back",
     "Shows the whole slot: the nine weapon entries (name, suffix, power, ammunition,\n"
     "consumption), the 16 item bytes, the 4 expansion values, and in hex every byte the\n"
     "editor does not interpret. Control characters and backslashes in names show as\n"
     "\\xNN.\n"
     "  --json   every byte as JSON: weapons 1-9 with name and suffix as UTF-8 text (bytes\n"
     "           that do not decode show as U+FFFD) and in hex (name_bytes, suffix_bytes),\n"
     "           power, ammo, consumption and the rest of the entry in hex; items,\n"
     "           expansions; head, gap and tail in hex. from-json rebuilds the file from it.\n",
     {"--json"}, verb_dump, READS_PLACE | NEEDS_MACHINE},
    {"get", "[PLACE] SLOT KEY", "one value of a slot",
     "Prints the value of KEY:\n" + keys_help() +
         "A name is shown without the blanks that pad it; items and expansions give all\n"
     "their bytes.\n",
     {}, verb_get, READS_PLACE | NEEDS_MACHINE},
    {"set", "[--dry-run] [--force] [PLACE] SLOT KEY=VALUE...", "change values, with a backup first",
     "Sets each KEY to VALUE, in order, and writes the slot as the editor's save does:\n"
     "first the backup SAVEn.old with the bytes as read, then the slot file, each whole\n"
     "and flushed, holding the place's lock (status 1 while an editor has it). Keys:\n" + keys_help() +
         values_help() +
     "it is padded with blanks as the game stores it, and only a weapon the slot holds\n"
     "takes one. items=all and expansions=all write what the editor's switches write.\n"
     "Any bad key or value is status 2 naming it, and nothing is written. A slot only\n"
     "found along PATH is not written (status 4), as the editor does not write it.\n"
     FORCE_TEXT
     "  --dry-run   print what would change and write nothing\n"
     "  --force     write even into a file another program has open for writing\n",
     {"--dry-run", "--force"}, verb_set, WRITES_PLACE | NEEDS_MACHINE | KEEPS_HISTORY | CHECKS_OTHER_WRITERS},
    {"from-json", "[--dry-run] [--force] [PLACE] SLOT [FILE|-]", "write a slot from a JSON dump",
     "Writes the slot from a document of dump --json, read from FILE or standard input\n"
     "(-, the default), as set writes it: backup first, then the slot file. Every member\n"
     "is optional; one left out keeps the slot's bytes, and weapons may hold part of\n"
     "the list, each entry taken by its number ({\"weapons\":[{\"number\":1,\"power\":1}]}).\n"
     "Hex is what is written: a name beside its name_bytes must be what the bytes say,\n"
     "a name alone is set as set sets it. items and expansions may be \"all\". Any\n"
     "other member, a bad value or bad JSON is status 2, and nothing is written. With\n"
     "two operands, a second that is a SLOT makes them PLACE SLOT.\n"
     FORCE_TEXT
     "  --dry-run   print what would change and write nothing\n"
     "  --force     write even into a file another program has open for writing\n",
     {"--dry-run", "--force"}, verb_from_json, WRITES_PLACE | NEEDS_MACHINE | KEEPS_HISTORY | CHECKS_OTHER_WRITERS},
    {"copy", "[--dry-run] [--force] [PLACE] SRC DST", "a slot, another place's or a kept version onto a slot",
     "Writes the slot SRC holds onto the slot DST of PLACE as set writes it: DST's\n"
     "bytes as read go to its backup SAVEn.old and to the history, then the slot file,\n"
     "holding the place's lock. A DST that is missing is made (there is nothing to back\n"
     "up); one found only along PATH is not written (status 4). Bytes past the 2326 of a\n"
     "save stay as DST had them. SRC is\n" SOURCE_TEXT
     "With three operands, a first that is a slot file of another place and a second\n"
     "that is none make them SRC PLACE DST (copy ~/a/SAVE1.ZKN game.hdi::GAME 5).\n"
     FORCE_TEXT
     "  --dry-run   print what would change and write nothing\n"
     "  --force     write even into a file another program has open for writing\n",
     {"--dry-run", "--force"}, verb_copy, WRITES_PLACE | NEEDS_MACHINE | KEEPS_HISTORY | CHECKS_OTHER_WRITERS},
    {"diff", "[--json] [PLACE] A B", "how two slots differ, field by field",
     "Shows what differs from A to B, a line each, in the keys of set\n"
     "(weapons.1.power: 120 -> 150, items.3: 0 -> 1); names are quoted. Bytes the\n"
     "editor does not interpret are shown as runs, their offsets in the file in hex as\n"
     "dump gives them (tail 08d2-08d4: 1a 2b 3c -> 00 00 00); a run longer than 16\n"
     "bytes by its length. Only the 2326 bytes of a save are compared. A and B are each\n"
     SOURCE_TEXT
     "  --json   a JSON array: {key, a, b} a field, {area, offset, count, a, b} a run\n",
     // A and B are each read on a machine of their own, one after the other.
     {"--json"}, verb_diff, 0,
     "Exit status: 0 A and B are the same; 1 they differ, or an I/O or image failure\n"
     "(said on standard error); 2 a usage error; 4 no such slot file (or version).\n"},
    {"history", "[--json] [PLACE] [SLOT]", "the kept versions of the slots, newest first",
     "Before a slot file is replaced (by the editor, set, from-json or restore), what it\n"
     "held is kept as a version in $XDG_STATE_HOME/zkedit/history (default\n"
     "~/.local/state/zkedit/history), a folder per place. Shows them, newest first, a\n"
     "line each: the slot file, the VERSION (its stamp), the time kept (UTC), the weapon\n"
     "count with the first names, what changed from the version of that slot kept before\n"
     "it (the keys of set, the first three), and whether it is the same as the slot file\n"
     "now. Two versions in a row are never the same bytes. A lone operand that is a SLOT\n"
     "is the SLOT (./3 names a folder called 3).\n"
     "  --json   a JSON array of the same, one object a version, with its file's path\n"
     "           and all the keys that changed (null for the oldest)\n",
     {"--json"}, verb_history, READS_PLACE | NEEDS_MACHINE},
    {"restore", "[--json] [--force] [PLACE] SLOT [VERSION]", "put a kept version of a slot back",
     "Puts VERSION back into the slot file in PLACE, whole; by default the newest version\n"
     "that differs from the slot file now. What the file holds is kept in the history\n"
     "first, so a restore can itself be undone; when it cannot be kept, nothing is\n"
     "written. VERSION is a stamp as history shows it, or any unique beginning of one\n"
     "(2026, 20261220-0918); a beginning that several stamps share is status 2, naming\n"
     "them. A slot file that is gone is made again. No such version, or none that\n"
     "differs, is status 4.\n"
     FORCE_TEXT
     "  --json    what was restored and kept, as JSON\n"
     "  --force   write even into a file another program has open for writing\n",
     {"--json", "--force"}, verb_restore, WRITES_PLACE | NEEDS_MACHINE | KEEPS_HISTORY | CHECKS_OTHER_WRITERS},
};

// The text of `zkedit VERB --help`.
std::string verb_help(const Verb& verb, const std::string& program) {
    return "Usage: " + program + " " + verb.name + " " + verb.synopsis + "\n" + verb.description +
           "\n" + PLACE_AND_SLOT + "\n" + (verb.status ? verb.status : VERB_STATUS);
}

// The edits (insertions, deletions, substitutions, swaps of neighbours) from a to b.
size_t edit_distance(const std::string& a, const std::string& b) {
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i)
        for (size_t j = 1; j <= b.size(); ++j) {
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] != b[j - 1])});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

}  // namespace

bool VerbRun::has(const std::string& flag) const {
    return std::find(flags.begin(), flags.end(), flag) != flags.end();
}

void fail(int status, std::string message) { throw VerbFailure{status, std::move(message)}; }

void usage_failure(std::string message) {
    throw VerbFailure{EXIT_USAGE, std::move(message), true};
}

const Verb* find_verb(const std::string& name) {
    for (const Verb& v : VERBS)
        if (name == v.name) return &v;
    return nullptr;
}

std::string not_a_verb(const std::string& word, bool beside_place) {
    const Verb* nearest = nullptr;
    size_t best = 3;   // at most two edits away, and fewer than half the word
    for (const Verb& v : VERBS)
        if (const size_t d = edit_distance(word, v.name); d < best && 2 * d < std::string(v.name).size()) {
            best = d;
            nearest = &v;
        }
    if (nearest) return text::quote(word) + " is not a verb (did you mean " + nearest->name + "?)";
    if (!beside_place) return "";
    std::string names;
    for (const Verb& v : VERBS) names += std::string(names.empty() ? "" : ", ") + v.name;
    return text::quote(word) + " is not a verb (" + names + ") and not a folder";
}

std::string verbs_usage(const std::string& program) {
    std::string text;
    for (const Verb& v : VERBS)
        text += "  " + program + " " + v.name + " " + v.synopsis + "\n      " + v.summary + "\n";
    return text;
}

int run_verb(const Verb& verb, const std::vector<std::string>& args, const std::string& program) {
    VerbRun a;
    a.program = program;
    a.verb = verb.name;
    a.setup = verb.setup;
    try {
        bool options_ended = false;
        for (size_t i = 0; i < args.size(); ++i) {
            const std::string& arg = args[i];
            const std::string option = arg.substr(0, arg.find('='));
            if (options_ended || arg == "-" || arg.empty() || arg[0] != '-') {
                if (arg.empty()) usage_failure("an empty argument");
                a.operands.push_back(arg);
            } else if (arg == "--") {
                options_ended = true;
            } else if (arg == "--help" || arg == "-h") {
                std::fputs(verb_help(verb, program).c_str(), stdout);
                return 0;
            } else if (is_image_option(option)) {
                const bool inline_value = option.size() < arg.size();
                if (!inline_value && i + 1 >= args.size()) usage_failure("option " + option + " needs a value");
                const std::string value = inline_value ? arg.substr(option.size() + 1) : args[++i];
                if (const std::string why = take_image_option(option, value, a.image); !why.empty())
                    usage_failure(why);
            } else if (std::find(verb.flags.begin(), verb.flags.end(), arg) != verb.flags.end()) {
                if (!a.has(arg)) a.flags.push_back(arg);
            } else {
                usage_failure("unknown option " + text::quote(arg));
            }
        }
        return verb.run(a);   // the caller flushes and checks the output
    } catch (const VerbFailure& f) {
        std::fflush(stdout);
        if (f.usage)
            std::fprintf(stderr, "%s %s: %s; see %s %s --help\n", program.c_str(), verb.name, f.message.c_str(),
                         program.c_str(), verb.name);
        else if (!f.message.empty())
            std::fprintf(stderr, "%s %s: %s\n", program.c_str(), verb.name, f.message.c_str());
        return f.status;
    }
}

namespace {

Place place_or_fail(const VerbRun& run, PlaceResult r) {
    if (!r.error.empty() && r.status != EXIT_USAGE) fail(r.status, r.error);
    if (!r.error.empty()) usage_failure(r.error);
    if (!r.place.note.empty())
        std::fprintf(stderr, "%s %s: %s\n", run.program.c_str(), run.verb.c_str(), r.place.note.c_str());
    return std::move(r.place);
}

}  // namespace

Place resolve_verb_place(const VerbRun& run, const std::optional<std::string>& place, bool open) {
    Place found = place_or_fail(run, find_place(place, run.image));
    if (open) found = place_or_fail(run, open_place(std::move(found)));
    return found;
}

void set_up(VerbRun& run, Place place) {
    if (run.machine || !(run.setup & (READS_PLACE | WRITES_PLACE)))
        throw std::logic_error("set_up: once a run, for a verb whose entry declares its place");
    // The place stays locked from the read to the write, so that no editor saves between;
    // an image is mounted only under the lock, so that nothing read before it is used.
    if ((run.setup & WRITES_PLACE) && !run.has("--dry-run") &&
        lock_or_report(place.locked, run.program + " " + run.verb, run.lock) != 0)
        fail(EXIT_HOST_FAILURE, "");
    run.place = place_or_fail(run, open_place(std::move(place)));
    if (!(run.setup & NEEDS_MACHINE)) return;
    run.machine.emplace(verb_machine_config(run.place));
    if (run.setup & KEEPS_HISTORY) keep_history(run.machine->files, run.program);
}

void refuse_other_writers(const VerbRun& run, const std::string& name) {
    // An emulator that has the image (or the slot file) open for writing would undo the
    // write or have its disk corrupted by it: nothing is written, unless --force. Looked
    // at once, here, where the files the write goes into are known; the machine's store
    // hook is left unset, so that the write does not look again.
    if (!(run.setup & CHECKS_OTHER_WRITERS) || run.has("--force")) return;
    if (!run.machine) throw std::logic_error("refuse_other_writers: before set_up");
    if (const std::optional<InUse> u = in_use(*run.machine->files.current, "", name))
        fail(EXIT_HOST_FAILURE, in_use_text(*u) + "; close it there first, or use --force");
}

SlotTarget resolve_slot_target(const VerbRun& run, const std::optional<std::string>& place, const std::string& slot,
                               bool open) {
    SlotTarget t;
    t.slot = parse_slot(slot);
    if (place || t.slot >= 0) {
        t.place = resolve_verb_place(run, place, open);
    } else if (slot.find('/') != std::string::npos) {
        // A lone path to a slot file: its folder and its slot.
        t.place = resolve_verb_place(run, slot, open);
        t.slot = t.place.slot;
    }
    if (t.slot < 0) usage_failure("bad SLOT " + text::quote(slot) + " (0-9 or a slot file name such as SAVE3.ZKN)");
    return t;
}

std::string slot_file_fault(const std::string& file, pc98::VolumeError cause, int64_t size) {
    switch (cause) {
    case pc98::VolumeError::too_large:
        return file + " is too large to be a slot file (" + (size >= 0 ? std::to_string(size) + " bytes; " : "") +
               "more than 16 MiB is never read)";
    case pc98::VolumeError::damaged_file:
        return file + " is damaged: its cluster chain in the image is broken, shorter than its size, or starts "
                      "outside the volume";
    case pc98::VolumeError::damaged_folder:
        return "the folder of " + file + " in the image is damaged (its cluster chain loops or is broken)";
    default: return "";
    }
}

pc98::MachineConfig verb_machine_config(const Place& place) {
    pc98::MachineConfig config;
    config.mouse_installed = false;
    config.ems_pages = 0;
    if (const char* path = std::getenv("PATH")) config.path_variable = path;
    // Verbs draw nothing: a blank font ROM, so that no font file is read.
    config.fonts = std::make_shared<const pc98::FontRom>();
    configure_machine(place, config);
    return config;
}

}  // namespace host
