// The sample slots inside disk images, for trying zkedit on images: a PC-98 hard disk
// (HDI, 80 cylinders of 4 heads of 32 sectors of 512 bytes, as GNU parted lays out a
// PC-98 table, one FAT16 partition from cylinder 1) and a 2HD floppy (D88, 77 × 2 × 8 sectors of 1024 bytes, FAT12), the slot
// files in the root of each. The file systems are made and filled by mkfs.fat and mcopy,
// as a user makes an image of their own (docs/manual.md, "Disk images"); the headers and tracks
// around them by the image writers of the tests.
#pragma once

#include <filesystem>
#include <string>

namespace samples {

// Writes sample.hdi and sample.d88 into dir; an image that already exists is kept as it
// is. False, with error naming what failed in one line, when an image cannot be made.
bool write_sample_images(const std::filesystem::path& dir, std::string& error);

}  // namespace samples
