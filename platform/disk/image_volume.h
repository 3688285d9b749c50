// A folder of a FAT volume inside a disk image as the volume the DOS file services work
// over: its root is that folder. Files are read whole; an existing file is overwritten
// in its own clusters (clusters are added only when it grows); a new one gets clusters
// and a directory entry stamped with the host's local time. The image file is flushed
// after every change. An image opened read-only lists and reads, and fails every change.
//
// Opening an image picks its disk (--disk, D88 files only), its partition and its folder
// as the user expects: an asked folder must exist; otherwise the root when it holds a
// slot file, else the one folder that holds slot files (several: a usage error listing
// them), else the root. The default partition is the first DOS partition with slot files,
// else the first DOS partition.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/disk/device.h"
#include "platform/disk/fat.h"
#include "platform/volume.h"

namespace pc98::disk {

// The opened disk and its file system, shared by the volume.
struct ImageDisk {
    std::string path;         // the image file, absolute
    SectorDevice device;
    FatVolume fat;
    uint32_t partition = 0;   // 1 the first entry of the table; 0 on a floppy
};

class ImageVolume : public Volume {
public:
    // `folder` is the DOS path of the volume's root inside the image ("\GAMES\ZK").
    ImageVolume(std::shared_ptr<ImageDisk> disk, std::string folder, uint32_t cluster);

    std::string origin(const std::string& folder) const override;
    bool list(const std::string& folder, std::vector<VolumeEntry>& entries) const override;
    std::optional<VolumeEntry> find(const std::string& folder, const std::string& name,
                                    bool want_folder) const override;
    bool read_file(const std::string& folder, const std::string& name,
                   std::vector<uint8_t>& bytes) const override;
    bool takes_new_files(const std::string& folder) const override;
    bool replace_file(const std::string& folder, const std::string& name,
                      const std::vector<uint8_t>& bytes, FileFaults& faults) override;
    bool create_file(const std::string& folder, const std::string& name,
                     const std::vector<uint8_t>& bytes, FileFaults& faults) override;

    const ImageDisk& disk() const { return *disk_; }
    const std::string& folder() const { return folder_; }   // "\GAMES\ZK", "\" the root

private:
    std::optional<uint32_t> cluster_of(const std::string& folder) const;
    std::optional<FatEntry> entry(const std::string& folder, const std::string& name) const;

    std::shared_ptr<ImageDisk> disk_;
    std::string folder_;
    uint32_t cluster_;
};

struct ImageChoice {
    uint32_t disk = 1;                   // --disk N
    uint32_t partition = 0;              // --partition N; 0: the default
    std::optional<std::string> folder;   // IMAGE::FOLDER
};

struct ImageOpening {
    std::shared_ptr<ImageVolume> volume;
    std::string error;    // one line naming what is wrong; empty when opened
    bool usage = false;   // the error is the user's choice (no such partition or folder)
};

// Opens `path` as the user chose; `is_slot_file` tells a slot file's name.
ImageOpening open_image_volume(const std::string& path, const ImageChoice& choice,
                               const std::function<bool(const std::string& name)>& is_slot_file);

}  // namespace pc98::disk
