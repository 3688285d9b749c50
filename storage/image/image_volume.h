// A folder of a FAT volume inside a disk image as the volume the DOS file services work
// over: its root is that folder. Files are read whole; an existing file gets its new
// contents in free clusters, its entry then turned to them (fat_replace), so that a save
// stopped anywhere leaves the old file or the new one whole; only when the volume has no
// room for them, and the caller says the old bytes are kept elsewhere, is it overwritten
// in its own clusters. A new file gets clusters and a directory entry stamped with the
// host's local time. The image file is flushed after every change. An image opened read-only lists and reads, and fails every change.
// Every operation (each call, the opening included) reads what it needs of the FAT and
// the folders afresh, each sector once (operation.h), so that what another program wrote
// into the image since (mtools, an emulator) is seen and kept.
//
// Opening an image picks its disk (--disk, D88 files only), its partition and its folder
// as the user expects: an asked folder must exist; otherwise the root when it holds a
// slot file, else the one folder that holds slot files (several: a usage error listing
// them), else the root. The default partition is the first DOS partition with slot files,
// else the first DOS partition. The search for slot files reads each cluster of the
// volume at most once and goes MAX_SEARCH_DEPTH folders deep (DOS paths of 64 bytes
// reach no deeper). Folder names are Shift-JIS in the image and UTF-8 for people: an
// asked folder is taken as UTF-8 (half-width katakana included) and the folders named
// back are UTF-8.
// A partition's file system must end within the partition as its table entry gives
// it; one that claims more, or an entry that ends before it starts, is a damaged image.
// A file is replaced or created only when the file system's damage, if any, is out of
// the change's reach (fat_check.h); otherwise nothing is written (damaged_volume).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "storage/image/device.h"
#include "storage/image/fat.h"
#include "storage/volume.h"

namespace pc98::disk {

// The opened disk and its file system, shared by the volume.
struct ImageDisk {
    std::string path;         // the image file, absolute, links resolved (one name for every way to it)
    SectorDevice device;
    FatVolume fat;
    uint32_t partition = 0;   // 1 the first entry of the table; 0 on a floppy
    uint32_t first_dos = 0;   // the table's first DOS partition; 0 on a floppy
    uint32_t disk = 1;        // of a D88 file's disks, 1 the first; 1 in every other format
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
    std::string host_file(const std::string&, const std::string&) const override { return disk_->path; }
    bool replace_file(const std::string& folder, const std::string& name,
                      const std::vector<uint8_t>& bytes, FileFaults& faults, const OldBytesKept& kept) override;
    bool create_file(const std::string& folder, const std::string& name,
                     const std::vector<uint8_t>& bytes, FileFaults& faults) override;

    const ImageDisk& disk() const { return *disk_; }
    SectorDevice& device() { return disk_->device; }   // for its test hook (fail_countdown)
    const std::string& folder() const { return folder_; }   // "\GAMES\ZK", "\" the root

private:
    std::optional<uint32_t> cluster_of(const std::string& folder) const;
    VolumeError cause() const;   // of the FAT call that failed last
    VolumeError host_cause() const;   // of the image's last failed write or flush
    VolumeError search_fault(VolumeError missing) const;   // of a folder search that failed
    std::optional<FatEntry> entry(const std::string& folder, const std::string& name) const;
    bool safe_to_change(const std::string& folder) const;

    std::shared_ptr<ImageDisk> disk_;
    std::string folder_;
    uint32_t cluster_;
};

constexpr uint32_t MAX_SEARCH_DEPTH = 32;

struct ImageChoice {
    uint32_t disk = 1;                   // --disk N
    uint32_t partition = 0;              // --partition N; 0: the default
    std::optional<std::string> folder;   // IMAGE::FOLDER, UTF-8
};

struct ImageOpening {
    std::shared_ptr<ImageVolume> volume;
    std::string error;    // one line naming what is wrong; empty when opened
    bool usage = false;   // the error is the user's choice (no such partition or folder)
    // The folders of the chosen partition that hold slot files, as UTF-8 DOS paths
    // ("\GAMES\ZK"), also when the error is that there are several.
    std::vector<std::string> slot_folders;
    bool folder_chosen = false;   // no folder was asked: the volume's is the one found
    std::string note;             // one line the user should see: the search stopped early
};

// Test hook: called at the points where another program's write into the image is to be
// shown harmless: ("mount", "") once open_image_volume has mounted the image, ("read",
// NAME) after a file was read, and ("change", NAME) before a file is replaced or
// created. None by default; one for the whole process.
using ImageStepHook = std::function<void(const std::string& step, const std::string& name)>;
void set_image_step_hook(ImageStepHook hook);

// Opens `path` as the user chose; `is_slot_file` tells a slot file's name.
ImageOpening open_image_volume(const std::string& path, const ImageChoice& choice,
                               const std::function<bool(const std::string& name)>& is_slot_file);

}  // namespace pc98::disk
