// The hosts' entry: reads the command line, makes the machine, runs the program on it
// in a window or headless from a script, and turns the way it ended into the process
// exit status. Used by the zkedit binary and by the test programs.
#pragma once

namespace host {

constexpr int EXIT_HOST_FAILURE = 1;   // no font, no window, a shot not written, place in use
constexpr int EXIT_USAGE = 2;          // bad command line or script

int main(int argc, char** argv, int (*program)());

}  // namespace host
