// Other programs that have a file open for writing: an emulator keeps its disk image open
// so while it runs, with its own copy of the FAT in the emulated DOS's buffers, and what
// anyone else writes into the image then is lost or corrupts the disk. Found in /proc:
// every process of this user (the same effective uid) other than this one whose open
// files (/proc/PID/fd) include the file, the same device and inode, with write access
// (O_WRONLY or O_RDWR in /proc/PID/fdinfo). A process that only reads it is no writer.
// Processes that cannot be inspected (gone meanwhile, or not ours) are passed over, and
// a system without /proc has no writers to tell of.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

struct FileWriter {
    int32_t pid = 0;
    std::string program;   // /proc/PID/comm as it is: outside text, to be shown quoted
};

// The other processes holding `path` (followed through symbolic links) open for writing,
// in the order of their pids; none when the file does not exist.
std::vector<FileWriter> writers_of(const std::string& path);

// The same for several files in one look through /proc: for each of `paths` in order,
// its writers.
std::vector<std::vector<FileWriter>> writers_of(const std::vector<std::string>& paths);

}  // namespace host
