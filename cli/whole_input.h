// Reading a headless script whole: from a file, or from standard input for "-". A
// script that cannot be read is an error with its reason, never taken as empty: a
// folder, a read error, a standard input that is closed, more than SCRIPT_MAX_BYTES
// (so that --script /dev/zero ends at once).
#pragma once

#include <cstddef>
#include <string>

namespace host {

constexpr size_t SCRIPT_MAX_BYTES = size_t{64} << 20;

// Reads the script into `text`; returns why it cannot be read, or "" when it was.
// `stdin_open` is whether standard input was open when the process started: once a
// file has been opened, descriptor 0 may be that file in a closed standard input's place.
std::string read_script(const std::string& name, std::string& text, bool stdin_open);

}  // namespace host
