// The hosts' entry: reads the command line, makes the machine, runs the program on it
// in a window or headless from a script, and turns the way it ended into the process
// exit status. Used by the zkedit binary and by the test programs.
#pragma once

namespace host {

// `reset` puts the program's statics back to their values at load; given, a place
// dropped on the window starts the program again on it (see WindowPort).
int main(int argc, char** argv, int (*program)(), void (*reset)() = nullptr);

}  // namespace host
