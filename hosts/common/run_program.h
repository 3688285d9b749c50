// Running the program on a machine shown by a host: the one place where the hosts'
// entries (zkedit/entry.cpp, hosts/web/main.cpp) start the program and turn the way it
// ended into its status.
#pragma once

#include "pc98/machine.h"

namespace host {

// Runs `program` with `port` as the machine's host until it returns or a host or
// dos_exit ends it (ProgramExit); returns its status. The machine has no host again
// afterwards, however the run ended; exceptions other than ProgramExit go on.
int run_program(pc98::Machine& machine, pc98::HostPort& port, int (*program)());

}  // namespace host
