// A host folder as a volume. The read-only attribute is the absence of the owner's write
// permission, honoured even for root; a folder without it takes no new files. A file is
// replaced whole: the new contents go into a new file in the same folder, which is
// flushed and renamed over the old one, and then the folder is flushed; the new file
// keeps the old one's permissions (and owner, where the system lets us). A symbolic link
// keeps pointing where it did: its target is replaced. On any failure the old file stays
// and the new one is removed. A created file is writable by its owner whatever the umask.
// A file the program makes for itself (a backup) is never written through a link:
// replace_link puts it in place of the link, in this folder.
#pragma once

#include <sys/types.h>

#include <string>

#include "storage/file.h"
#include "storage/volume.h"

namespace pc98 {

// A host file or folder as an entry named `name`; none for anything else (a device, a
// dangling link) or when it is not there.
std::optional<VolumeEntry> host_entry(const std::string& path, std::string name);

// Flushes a host folder's entries to the disk. A file system that cannot flush a folder
// (EINVAL) gives what durability it has.
bool flush_folder(const std::string& folder);

// Makes the host folder `path` and every folder missing above it: the last with `mode`,
// those above with 0777, as the umask leaves them, and each always readable, writable and
// searchable by its owner, since a umask that takes those away would leave folders that
// zkedit itself cannot fill. 0 when they are all there; else the errno of the first that
// could not be made, and `failed` (when given) names it.
int make_folders(const std::string& path, mode_t mode, std::string* failed = nullptr);

// Removes the new files that a replacement killed part-way left in a host folder (named
// ".NAME.zkedit-XXXXXX"); only while no zkedit can be writing there (the place lock).
void remove_leftovers(const std::string& folder);

class HostFolder : public Volume {
public:
    // `root` is a host folder; "/" for a volume of absolute host paths.
    explicit HostFolder(std::string root) : root_(std::move(root)) {}

    std::string origin(const std::string& folder) const override;
    bool list(const std::string& folder, std::vector<VolumeEntry>& entries) const override;
    std::optional<VolumeEntry> find(const std::string& folder, const std::string& name,
                                    bool want_folder) const override;
    bool read_file(const std::string& folder, const std::string& name,
                   std::vector<uint8_t>& bytes) const override;
    bool takes_new_files(const std::string& folder) const override;
    std::string host_file(const std::string& folder, const std::string& name) const override {
        return host_path(folder, name);
    }
    bool replace_file(const std::string& folder, const std::string& name,
                      const std::vector<uint8_t>& bytes, FileFaults& faults, const OldBytesKept& kept) override;
    bool create_file(const std::string& folder, const std::string& name,
                     const std::vector<uint8_t>& bytes, FileFaults& faults) override;
    std::optional<std::string> find_link(const std::string& folder, const std::string& name) const override;
    bool replace_link(const std::string& folder, const std::string& name, const std::vector<uint8_t>& bytes,
                      FileFaults& faults) override;

    // The host path of a folder or of a name in it, with the separators zkedit makes (host_path.h).
    std::string host_path(const std::string& folder, const std::string& name = "") const;

private:
    std::string root_;
};

}  // namespace pc98
