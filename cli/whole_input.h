// Reading an input whole: a file, or standard input for "-" (a headless script, the
// document of from-json). An input that cannot be read is an error with its reason,
// never taken as empty: a folder, a read error, a standard input that is closed, more
// than the caller's limit of bytes (so that --script /dev/zero ends at once).
#pragma once

#include <cstddef>
#include <string>

namespace host {

constexpr size_t SCRIPT_MAX_BYTES = size_t{64} << 20;

// Reads all of `name` into `text`; returns why it cannot be read, or "" when it was.
// `stdin_open` is whether standard input was open when the process started: once a
// file has been opened, descriptor 0 may be that file in a closed standard input's place.
std::string read_whole_input(const std::string& name, size_t max_bytes, bool stdin_open, std::string& text);

}  // namespace host
