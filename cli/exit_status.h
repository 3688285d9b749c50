// The process exit statuses, one table for the editor, the headless host and the verbs,
// and the text that --help, the verbs' help, docs/manual.md and the manual page all give.
//
// Errors, throughout cli/: nothing throws. A call that can fail gives back why in one
// line, "" when it went well, for the caller to show and end on with a status of this
// table: as what it returns (take_image_option, read_whole_input), or as the `error` of
// the record that carries what it made (ParseResult, always a usage error; PlaceResult,
// with the status that goes with it). Only output_checked, the last word of a run,
// prints its line itself.
#pragma once

#include <string>

namespace host {

constexpr int EXIT_HOST_FAILURE = 1;     // no font, no window, a shot not written, place in use, I/O
constexpr int EXIT_USAGE = 2;            // bad command line or script
constexpr int EXIT_SCRIPT_RAN_OUT = 3;   // a headless script ran out while the program waits
constexpr int EXIT_NO_SUCH_SLOT = 4;     // no such slot file (or, for history, version)

std::string exit_status_text();

}  // namespace host
