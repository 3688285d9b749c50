// What the system does differently for the standard streams (std_streams_posix.cpp,
// std_streams_win32.cpp), for std_streams.cpp.
#pragma once

namespace host {

// Whether descriptor `fd` (0, 1 or 2) is open.
bool stream_open(int fd);
// Opens the null device as `fd`, which is closed, so that no file opened later takes its
// number and gets what was meant for the stream.
void hold_on_nothing(int fd);
// The streams as the verbs write them: a write to a closed pipe fails instead of ending
// the program; on Windows bytes go out as they are (no "\r" put before "\n") and the
// console shows UTF-8.
void prepare_streams();

}  // namespace host
