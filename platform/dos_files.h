// DOS file services over a host folder: the DOS current directory is a host folder,
// names are matched without regard to case (the last component), PATH comes from the
// host environment split as the host splits it. The read-only attribute is the absence
// of the owner's write permission, honoured even for root.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace pc98 {

struct DosFiles {
    std::string current_directory = ".";
    std::vector<std::string> path;
    std::map<int16_t, std::FILE*> open_files;
    int16_t next_handle = 5;

    // Host path of a DOS name, matched without regard to case; empty when not found.
    std::string resolve(const std::string& name) const;
    ~DosFiles();
};

}  // namespace pc98
