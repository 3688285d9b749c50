// Disk image writers for the tests, the fuzz targets and the sample images: the headers, sector IDs and
// track tables of each format, laid out as the formats' published descriptions say,
// around a plain disk (its sectors in order, cylinder by cylinder, head by head). The
// formats whose sectors follow a header in a row get only their header; the others are
// built whole in memory with the file offset of every sector of the disk, so that a test
// knows where each sector must be found. Nothing here reads files or checks anything.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "storage/image/device.h"

namespace imagewriters {

using Bytes = std::vector<uint8_t>;
using pc98::disk::Geometry;

// Headers of the formats whose sectors follow in a row from the header's end.
Bytes hdi_header(uint32_t sector_size, Geometry geometry, uint32_t header_size = 4096);   // FDI: 2 heads or fewer
Bytes nhd_header(uint32_t sector_size, Geometry geometry);
Bytes thd_header(uint32_t cylinders);   // 8 heads × 33 sectors of 256 bytes
Bytes dip_header();                     // a 2HD disk of 77 × 2 × 8 × 1024 follows
Bytes vhd_header(uint32_t sector_size, Geometry geometry);   // Virtual98 HDD
Bytes slh_header(uint32_t sector_size, Geometry geometry);

// An image built whole, and where each sector of the plain disk lies in it (NO_SECTOR
// for one the image does not store).
struct Image {
    Bytes bytes;
    std::vector<uint64_t> sector_offsets;
};

// The order the writers store a track's records in: odd records first, so that only the
// sector IDs find them.
std::vector<uint32_t> stored_order(uint32_t sectors);

// The recording density the formats name: the PDA byte of NFD (90h 2HD and 2HC, 30h for
// 18 sectors of 512 bytes, 10h 2DD) and the media byte of D88 (20h 2HD, 10h 2DD).
uint8_t nfd_pda(uint32_t sector_size, Geometry geometry);
uint8_t d88_media(uint32_t sector_size, Geometry geometry);

Image d88(const Bytes& disk, uint32_t sector_size, Geometry geometry, bool write_protected = false);
Image nfd0(const Bytes& disk, uint32_t sector_size, Geometry geometry);
// NFD r1: every track's table inside the header, the data of all tracks after it. With
// extras, the first stored sector of track 0 carries one retry copy and track 0 one
// special (diagnostic) record of 300 bytes with one retry copy, as dumps of protected
// disks have them.
Image nfd1(const Bytes& disk, uint32_t sector_size, Geometry geometry, bool extras = false);
// Virtual98 FDD: a sector whose bytes are all one value is not stored but named by its
// fill byte; the others are stored in track order.
Image fdd(const Bytes& disk, uint32_t sector_size, Geometry geometry);
// DCP/DCU of the disk type that fits the geometry; tracks (cylinder × heads + head) not
// in `stored` are left out (all are stored when it is empty), and the all-tracks flag is
// set when every track is stored.
Image dcp(const Bytes& disk, uint32_t sector_size, Geometry geometry, const std::vector<bool>& stored = {});
// The DCP/DCU disk type of a geometry, 0 for none.
uint8_t dcp_type(uint32_t sector_size, Geometry geometry);

// A PC-98 partition table entry (32 bytes; see storage/image/partition.h): the system and
// type bytes, the first sector by cylinder, head and sector, the last by its cylinder (and
// head and sector; 0 and 0 take in the whole cylinder), and the name, blank-padded.
struct PartitionEntry {
    uint8_t system = 0xA0;   // DOS, bootable
    uint8_t type = 0x91;     // active FAT16 below 32 MB
    uint16_t cylinder = 1;
    uint8_t head = 0, sector = 0;
    uint16_t end_cylinder = 0;
    std::string name = "MS-DOS 6.20";
    uint8_t end_head = 0, end_sector = 0;
};
Bytes partition_entry(const PartitionEntry& entry);
// Sector 0 of a PC-98 hard disk as its boot loader marks it: "IPL1" at byte 4 and the
// bytes 55h AAh at 510 (a stand-in loader that only returns), by which GNU parted knows
// the disk's table as a PC-98 one.
Bytes boot_loader(uint32_t sector_size);

}  // namespace imagewriters
