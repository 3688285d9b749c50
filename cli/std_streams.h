// The process's standard streams. hold_standard_streams, first thing at start, puts
// /dev/null (read-only) on each of standard input, output and error that is closed, so
// that no file zkedit opens later takes its number (an image opened as descriptor 1
// would get the verbs' output written into it); writes to a stream held so fail, and
// reads give nothing. It also makes a reader that went away (a closed pipe) an error
// of the write, not a signal that ends the process unannounced. output_checked, where
// a verb or --help/--version returns, flushes standard output and turns any of its
// output that did not all go out into exit status 1 and one line on standard error.
#pragma once

#include <string>

namespace host {

void hold_standard_streams();
// Standard output held in a buffer of 1 MiB until output_checked flushes it.
void hold_output();
// Whether standard input was open when the process started (before hold_standard_streams).
bool standard_input_open();

// `status`, or 1 when standard output (flushed here) lost some of what was written to
// it; then one line on stderr, "WHO: ...", says so. A failure status stays as it is.
int output_checked(int status, const std::string& who);

}  // namespace host
