// The command-line verbs: `zkedit VERB ...` runs a verb instead of the editor. A first
// argument that is a verb's name is the verb (./list names a folder called list).
//
// Each verb is one entry of the table in verbs.cpp and one function. The dispatcher
// takes the verb's flags (the entry names them), --help, and -- that ends the options,
// anywhere among the operands; it prints the verb's help, and it turns a VerbFailure
// thrown by the verb into one line on stderr and its exit status. Everything a verb
// run knows (the program's and verb's names, --partition and --disk, the operands and
// flags, and what was set up for it) is in its VerbRun: the verbs keep no state of
// their own between or beside runs.
//
// The entry also declares the set-up the verb needs (VerbSetup): the verb parses its
// operands into the place they name and hands it to set_up, which does for it, once and
// in one order for every verb, what the entry declares: the lock before the image is
// mounted, the machine, the history. Verbs run on a machine without display, mouse, EMS
// or font (verb_machine_config), so that they read and write through the same DOS file
// services as the editor. A verb that writes calls refuse_other_writers once, just
// before its write, for the one look through /proc that the write needs.
//
// Errors, throughout verbs/: a verb returns its exit status when it ends well and ends
// any failure with fail() or usage_failure(), a VerbFailure of an exit status
// (cli/exit_status.h) and one line, which the dispatcher alone prints. The parts below
// the verbs (save_fields, save_json) return why a value or document is refused as one
// line, "" when it is good, and leave the wording of the whole message to the verb.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/exit_status.h"
#include "cli/place.h"
#include "pc98/machine.h"
#include "safety/lock.h"

namespace host {

// What the dispatcher sets up for a verb on the place its operands name (set_up), as its
// table entry declares.
enum VerbSetup : uint32_t {
    READS_PLACE = 1u << 0,            // the place found, then its image mounted
    WRITES_PLACE = 1u << 1,           // the place locked first (not for --dry-run), then mounted
    NEEDS_MACHINE = 1u << 2,          // a machine on the place's files (verb_machine_config)
    KEEPS_HISTORY = 1u << 3,          // what a slot file held kept before it is replaced
    CHECKS_OTHER_WRITERS = 1u << 4,   // refuse_other_writers looks, unless --force
};

// One run of a verb: what the dispatcher read from the command line, and what set_up
// made for it.
struct VerbRun {
    std::string program;                 // the name the binary was started as
    std::string verb;
    uint32_t setup = 0;                  // the entry's VerbSetup
    ImageOptions image;                  // --partition, --disk
    std::vector<std::string> operands;   // in order; never empty strings
    std::vector<std::string> flags;      // the verb's flags that were given
    bool has(const std::string& flag) const;

    // Made by set_up.
    Place place;                           // the verb's place, mounted
    PlaceLock lock;                        // held for a writer
    std::optional<pc98::Machine> machine;  // on `place`
};

// Ends a verb: the message (one line, without the program's name; empty when it has been
// said already) and the exit status.
struct VerbFailure {
    int status;
    std::string message;
    bool usage = false;   // the dispatcher adds a pointer to the verb's --help
};
[[noreturn]] void fail(int status, std::string message);
// A usage error (status 2); the line ends with a pointer to the verb's --help.
[[noreturn]] void usage_failure(std::string message);

struct Verb {
    const char* name;
    const char* synopsis;      // the arguments after the name
    const char* summary;       // one line in zkedit --help
    std::string description;   // zkedit VERB --help, after the usage line
    std::vector<std::string> flags;
    int (*run)(VerbRun&);
    uint32_t setup = 0;             // VerbSetup; none: the verb reads places of its own
    const char* status = nullptr;   // its exit statuses, where they are not the verbs' own
};

const Verb* find_verb(const std::string& name);
// For a first word that is no verb and names nothing: "'lst' is not a verb (did you mean
// list?)" when a verb is a letter or two away; else, `beside_place` (a PLACE follows), a
// line naming the verbs; else empty.
std::string not_a_verb(const std::string& word, bool beside_place);
// Runs `verb` on the arguments that follow its name; returns the exit status.
int run_verb(const Verb& verb, const std::vector<std::string>& args, const std::string& program);

// The verbs' lines of zkedit --help.
std::string verbs_usage(const std::string& program);

// A slot as a verb's operands name it: [PLACE] SLOT, where a lone SLOT may also be a
// path to a slot file (its folder is the place). Usage failure when they name none.
struct SlotTarget {
    Place place;
    int slot = -1;
};
// The image is opened unless `open` is false (set_up opens the verb's own place).
SlotTarget resolve_slot_target(const VerbRun& run, const std::optional<std::string>& place, const std::string& slot,
                               bool open = true);
// The place of [PLACE]; usage failure when it is none.
Place resolve_verb_place(const VerbRun& run, const std::optional<std::string>& place, bool open = true);

// Sets up the verb's place `place` (found, not yet opened) as its entry declares: with
// WRITES_PLACE, unless --dry-run, locks it (status 1 while another zkedit holds it);
// then opens its image; with NEEDS_MACHINE, starts the machine on it, and with
// KEEPS_HISTORY, keeps what a slot file held in the history before it is replaced. Once
// a run.
void set_up(VerbRun& run, Place place);
// Before a write of `name` in the verb's place: with CHECKS_OTHER_WRITERS and without
// --force, status 1 when another program has the file the write goes into (the image,
// or the slot file or its backup) open for writing. One look through /proc.
void refuse_other_writers(const VerbRun& run, const std::string& name);

// What is wrong with a slot file that cannot be read, for a verb's message: "SAVE1.ZKN
// is too large to be a slot file (N bytes; ...)", "... is damaged: ...", "the folder of
// ... is damaged ..."; "" for any other cause. `size` is the file's size, -1 when unknown.
std::string slot_file_fault(const std::string& file, pc98::VolumeError cause, int64_t size = -1);

// The machine a verb works on: the place's files, PATH from the environment, and no
// display, mouse, EMS or font.
pc98::MachineConfig verb_machine_config(const Place& place);

}  // namespace host
