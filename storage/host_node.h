// What a host path names, for the files zkedit keeps for itself (the history) and the
// place's lock: its kind, whether it takes writes and its identity, the same for every
// name of one file or folder (device and inode; on Windows the volume's serial number
// and the file index, as the system's stat gives no inode there). host_node_posix.cpp
// and host_node_win32.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "storage/file.h"

namespace pc98 {

struct HostNode {
    enum Kind : uint8_t { none, file, folder, link, other } kind = none;
    // The owner's write permission, honoured even for root (Windows: a file without the
    // read-only flag, and every folder).
    bool writable = false;
    uint64_t volume = 0, index = 0;
    int64_t changed_ns = 0;   // last modified (a folder: an entry came, went or was renamed)
    bool same_as(const HostNode& node) const {
        return kind != none && kind == node.kind && volume == node.volume && index == node.index;
    }
};

// What is at `path`: a symbolic link itself (kind link) unless `follow` says to look
// through it; kind none when nothing is there.
HostNode host_node(const std::string& path, bool follow);
// The same without the identity (volume and index 0, never to be compared), for a look
// at a name's kind, write permission or time alone: on Windows the volume's serial number
// is asked of the volume's driver, which costs more than the rest of the look.
HostNode host_kind(const std::string& path, bool follow);

// A regular file opened for reading, never through a symbolic link and never waiting
// on a pipe; an invalid file for anything else.
HostFile open_own_file(const std::string& path);

// The names in folder `path` (not "." and ".."), each with its kind as the folder's
// listing gives it (a link as a link); false when it cannot be read.
struct FolderName {
    std::string name;
    HostNode::Kind kind;
};
bool list_folder(const std::string& path, std::vector<FolderName>& names);

}  // namespace pc98
