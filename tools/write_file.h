// The developer tools' way of writing an output file: whole or not at all, written beside
// the target and renamed over it, so that a failed run leaves no half-written file for a
// build step to pick up. write_file returns false (the target as it was) when it cannot.
#pragma once

#include <cstdio>
#include <fstream>
#include <string>

namespace tools {

inline bool write_file(const std::string& path, const std::string& bytes) {
    const std::string temporary = path + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            std::remove(temporary.c_str());
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace tools
