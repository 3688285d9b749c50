// Host paths between zkedit's strings, which are UTF-8 on every system, and
// std::filesystem's paths, whose narrow form is the system's code page on Windows; and
// the separators of the paths zkedit makes.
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

// What separates the folders of PATH: ':', on Windows ';' (file_posix.cpp, file_win32.cpp).
extern const char PATH_LIST_SEPARATOR;

// What separates the names of a host path that zkedit makes: '/', on Windows '\', the
// separator a user there reads (the system takes either).
extern const char PATH_SEPARATOR;

// `path` with its separators as zkedit makes them ('/' made '\' on Windows).
inline std::string with_separators(std::string path) {
    for (char& c : path)
        if (c == '/') c = PATH_SEPARATOR;
    return path;
}

// `name` inside the host folder `folder` (none: `name` alone), one separator between.
inline std::string joined_path(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (folder.back() == '/' || folder.back() == PATH_SEPARATOR) return folder + name;
    return folder + PATH_SEPARATOR + name;
}

}  // namespace pc98
