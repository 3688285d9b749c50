// Where the slot files are (PLACE) and which slot a command means (SLOT), as the editor's
// command line and the command-line verbs take them.
//
// A PLACE is a folder (the working directory when none is given) or a slot file such as
// saves/save3.zkn, which stands for its folder and names that slot. resolve_place is the
// one point where an argument becomes a place; other kinds of place (a disk image, a
// folder inside one) are recognised there, and configure_machine is where a place
// becomes the DOS current directory of the machine that works on it.
// A SLOT is a digit 0-9 or a slot file name (SAVE3.ZKN) in any case.
#pragma once

#include <optional>
#include <string>

#include "platform/machine.h"

namespace host {

struct Place {
    std::string folder;   // the host folder that holds the slot files
    int slot = -1;        // the slot a slot-file PLACE named; -1 when it named none
    std::string shown;    // the place as the user wrote it, for messages
};

struct PlaceResult {
    Place place;
    std::string error;   // one line saying why the argument is no place; empty when good
    int status = 0;      // the exit status that goes with the error
};

// The place an argument names; no argument: the working directory. An empty argument,
// a name that does not exist, or a file that is not a slot file is a usage error.
PlaceResult resolve_place(const std::optional<std::string>& argument);

// The machine's file services work on `place`.
void configure_machine(const Place& place, pc98::MachineConfig& config);

// 0-9 for "3" or a slot file name in any case ("SAVE3.ZKN", "save3.zkn"); -1 otherwise.
int parse_slot(const std::string& text);

}  // namespace host
