// Host paths between zkedit's strings, which are UTF-8 on every system, and
// std::filesystem's paths, whose narrow form is the system's code page on Windows.
#pragma once

#include <filesystem>
#include <string>

namespace pc98 {

inline std::filesystem::path fs_path(const std::string& utf8) {
    return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

inline std::string utf8_path(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

// The same with '/' between the names on every system, as zkedit joins them.
inline std::string utf8_generic_path(const std::filesystem::path& path) {
    const std::u8string text = path.generic_u8string();
    return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

// What separates the folders of PATH: ':', on Windows ';' (file_posix.cpp, file_win32.cpp).
extern const char PATH_LIST_SEPARATOR;

}  // namespace pc98
