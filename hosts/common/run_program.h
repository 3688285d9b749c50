// Running the program on a machine shown by a host: the one place where the hosts'
// entries (zkedit/entry.cpp, hosts/web/main.cpp) start the program and turn the way it
// ended into its status.
//
// Errors, throughout hosts/ (common, headless, window, win32, web): a call that can fail
// returns false, "" or nullptr and puts one line naming the cause into its `error`
// argument, for the caller to show (write_png, read_png, claim_window_shot,
// parse_script, open_script_shot). What is thrown only ends a run: pc98::ProgramExit out
// of a host's idle() (a window closed, a place dropped, a script run out or its shot not
// written), which run_program turns into the status; the page's RestartRequest, which its
// main takes; and WindowError, thrown by a window host's constructor, which has no
// result to carry it, and printed by the entry with status 1.
#pragma once

#include "pc98/machine.h"

namespace host {

// Runs `program` with `port` as the machine's host until it returns or a host or
// dos_exit ends it (ProgramExit); returns its status. The machine has no host again
// afterwards, however the run ended; exceptions other than ProgramExit go on.
int run_program(pc98::Machine& machine, pc98::HostPort& port, int (*program)());

}  // namespace host
