// Other programs that have a file open for writing: an emulator keeps its disk image open
// so while it runs, with its own copy of the FAT in the emulated DOS's buffers, and what
// anyone else writes into the image then is lost or corrupts the disk. A writer is a
// process of this user (the same effective uid) other than this one that holds the file
// (the same device and inode) through a descriptor opened for writing (O_WRONLY or O_RDWR)
// or through a shared writable mapping, which stays after its descriptor is closed.
//
// The look costs the same however many processes run when nobody writes: the kernel
// grants a read lease on a file exactly when no one has it open for writing (mappings
// included), so one lease, taken and given back at once, says so. Only when it is
// refused (someone writes, maybe this process, maybe another user) or cannot be taken
// (not the file's owner, a file system without leases) are the processes looked through
// under /proc, to name who. Processes that cannot be looked into (gone meanwhile, or not
// ours) are passed over, and a system without /proc has no writers to tell of. On
// Windows (writers_win32.cpp) the Restart Manager names the processes that have the file
// open, and where it names none, the file's sharing says whether anyone writes it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

struct FileWriter {
    int32_t pid = 0;       // 0: a program the system does not name (Windows)
    std::string program;   // /proc/PID/comm as it is: outside text, to be shown quoted
};

// The other processes holding `path` (followed through symbolic links) open for writing,
// in the order of their pids; none when the file does not exist or is no regular file.
std::vector<FileWriter> writers_of(const std::string& path);

// The same for several files in one look: for each of `paths` in order, its writers.
std::vector<std::vector<FileWriter>> writers_of(const std::vector<std::string>& paths);

}  // namespace host
