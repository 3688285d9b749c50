// Windows only (the _win32.cpp files of the layers): zkedit's paths and texts are UTF-8,
// the system's are UTF-16. wide_path also takes paths past MAX_PATH (made absolute and
// given the \\?\ prefix) and '/' as a separator; system_message is the system's text of
// an error code (GetLastError), in UTF-8, on one line. this_process_writes tells whether
// zkedit itself has a file open for writing (open_for_writing), which no look at the
// file's sharing can tell from another program's doing so.
#pragma once

#include <cstdint>
#include <string>

namespace pc98 {

std::wstring wide(const std::string& utf8);
std::string utf8(const std::wstring& wide);
std::wstring wide_path(const std::string& path);
std::string system_message(uint32_t code);
bool this_process_writes(const std::string& path);

}  // namespace pc98
