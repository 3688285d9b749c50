// The PC-98 partition table of a hard disk: sector 1 (sector 0 holds the boot loader),
// entries of 32 bytes. Byte 0 is 20h-2Fh for DOS (20h a data partition, 21h-2Fh a DOS
// system one as DOS's installer writes it; bit 7 set when bootable); byte 1 has bit 7
// set when active, and its low bits give the file system (01h FAT12, 11h FAT16 below 32
// MB, 21h FAT16 of 32 MB and more); the first sector is given as sector (byte 8), head (9)
// and cylinder (16-bit at 10), and its number is (cylinder × heads + head) × sectors per
// track + sector; the last sector likewise at bytes 12, 13 and 14 (an end of head 0,
// sector 0 takes in the whole end cylinder, as partitions end on a cylinder's end). The
// name takes the 16 bytes from 10h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "storage/image/device.h"

namespace pc98::disk {

struct PartitionEntry {
    uint32_t number = 0;   // 1 the first entry of the table
    uint8_t system = 0;    // byte 0
    uint8_t type = 0;      // byte 1
    uint32_t cylinder = 0, head = 0, sector = 0;
    uint32_t end_cylinder = 0, end_head = 0, end_sector = 0;
    std::string name;      // Shift-JIS, trailing blanks and NULs dropped
    bool is_dos() const { return (system & 0x70) == 0x20; }
    bool is_fat() const;   // a DOS partition of FAT12 or FAT16
};

// A sector holds a partition table: at least one DOS entry of FAT12 or FAT16.
bool holds_partition_table(const uint8_t* sector, size_t size);

// The used entries of the table in sector 1 (an entry of zero bytes is unused); empty
// when the sector cannot be read.
std::vector<PartitionEntry> read_partition_table(const SectorDevice& device);

// The geometry (heads and sectors per track) the table's entries are laid out in, found
// from what the disk holds: the one under which the most DOS FAT entries start on a sound
// boot sector, and then the most of those volumes end inside their partitions. Tried
// first the header's geometry (images with a wrong one exist), then one named by the
// entries' ends, then every geometry, the smallest cylinders first. Heads 0 when the
// disk says nothing (no header geometry, no entry on a boot sector).
Geometry partition_geometry(const SectorDevice& device, const std::vector<PartitionEntry>& table);

// The byte offset on the device of a partition's FAT boot sector under the disk's
// geometry (partition_geometry of its table, found once for all its entries); nullopt
// when no sound one is there. `end`, when given, receives the byte offset just past the
// partition's last sector (0 when the entry ends before it starts).
std::optional<uint64_t> partition_boot_offset(const SectorDevice& device, const PartitionEntry& entry,
                                              const Geometry& geometry, uint64_t* end = nullptr);

}  // namespace pc98::disk
