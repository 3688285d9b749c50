// The command-line verbs: `zkedit VERB ...` runs a verb instead of the editor. A first
// argument that is a verb's name is the verb (./list names a folder called list).
//
// Each verb is one entry of the table in verbs.cpp and one function. The dispatcher
// takes the verb's flags (the entry names them), --help, and -- that ends the options,
// anywhere among the operands; it prints the verb's help, and it turns a VerbFailure
// thrown by the verb into one line on stderr and its exit status. Verbs run on a
// machine without display, mouse, EMS or font (verb_machine_config), so that they read
// and write through the same DOS file services as the editor.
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

namespace host {

struct VerbArgs {
    std::string program;                 // the name the binary was started as
    std::string verb;
    std::vector<std::string> operands;   // in order; never empty strings
    std::vector<std::string> flags;      // the verb's flags that were given
    bool has(const std::string& flag) const;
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
    const char* description;   // zkedit VERB --help, after the usage line
    std::vector<std::string> flags;
    int (*run)(const VerbArgs&);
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
// An image is opened unless `open` is false (a writer opens it with open_verb_place once
// it holds the lock).
SlotTarget resolve_slot_target(const std::optional<std::string>& place, const std::string& slot, bool open = true);
// The place of [PLACE]; usage failure when it is none.
Place resolve_verb_place(const std::optional<std::string>& place, bool open = true);
// The image of a place found without opening it, opened (open_place); failure when it
// cannot be.
void open_verb_place(Place& place);

// What is wrong with a slot file that cannot be read, for a verb's message: "SAVE1.ZKN
// is too large to be a slot file (N bytes; ...)", "... is damaged: ...", "the folder of
// ... is damaged ..."; "" for any other cause. `size` is the file's size, -1 when unknown.
std::string slot_file_fault(const std::string& file, pc98::VolumeError cause, int64_t size = -1);

// The machine a verb works on: the place's files, PATH from the environment, and no
// display, mouse, EMS or font.
pc98::MachineConfig verb_machine_config(const Place& place);

}  // namespace host
