// FAT12 and FAT16 file systems on a sector device, as DOS keeps them on PC-98 disks: the
// logical sector of the file system may be larger than the disk's (1024 bytes on disks of
// 256-byte sectors, 2048 on disks of 512). Folders are found by DOS paths ('\' or '/');
// names are 8.3 in Shift-JIS, matched with ASCII letters folded for case and never a
// Shift-JIS trail byte; a stored first byte of 05h stands for E5h. No long names are
// written.
//
// Only the sectors needed are read: FAT sectors as a chain or a search for free clusters
// reaches them, folders and file data as asked. Nothing read outlives one call (or one
// folder walk), or the device operation the calls are made in (operation.h), which reads
// each sector once for all of them: each reads the FAT afresh, because other programs
// (an emulator, mtools) write into the image without asking. Before a call writes a
// file it checks that the file's directory entry slot still holds it (for a new file, is
// still free), and before it writes the entry or FAT sectors that the disk still holds
// what was read of them (read from the file itself, device_read_fresh); when not it
// fails (FatFault::changed) without writing them. A write goes in the order that leaves the file system consistent
// if it stops half-way: the file's data, then the FAT sectors it changed (every copy, the
// same bytes), then its directory entry. A new file's entry is written first by that last
// step, and its size grows with each write.
#pragma once

#include <array>
#include <functional>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "storage/image/device.h"

namespace pc98::disk {

// The BIOS parameter block of a FAT boot sector.
struct Bpb {
    uint32_t bytes_per_sector = 0;
    uint32_t sectors_per_cluster = 0;
    uint32_t reserved_sectors = 0;
    uint32_t fats = 0;
    uint32_t root_entries = 0;
    uint32_t total_sectors = 0;
    uint32_t sectors_per_fat = 0;
};

// The parameter block of a boot sector (at least 36 bytes) when it is sane: sizes of powers
// of two, the areas inside the volume, a FAT large enough for its clusters, at most 65524
// clusters. Otherwise nullopt, with *why naming the first fault when why is given.
std::optional<Bpb> parse_bpb(const uint8_t* boot, std::string* why = nullptr);

// The parameter block DOS assumes for a floppy whose boot sector has none, from the media
// byte that starts its FAT and the disk's size (the fixed PC-98 and DOS formats: 2HD of
// 8 × 1024, 2DD 640 KB and 720 KB, 1.2 MB, 1.44 MB); nullopt for any other disk.
// floppy_formats.cpp.
std::optional<Bpb> fixed_floppy_bpb(const SectorDevice& device);

// A DOS date and time as directory entries hold them.
struct DosStamp {
    uint16_t time = 0;
    uint16_t date = 0;
};
DosStamp dos_stamp_now();   // the host's local time

constexpr uint8_t ATTR_READ_ONLY = 0x01;
constexpr uint8_t ATTR_VOLUME = 0x08;
constexpr uint8_t ATTR_FOLDER = 0x10;
constexpr uint8_t ATTR_ARCHIVE = 0x20;

// A file or folder of a folder.
struct FatEntry {
    std::array<uint8_t, 11> name{};   // as stored, blank-padded, 05h read as E5h
    uint8_t attributes = 0;
    uint32_t first_cluster = 0;
    uint32_t size = 0;
    uint64_t entry_offset = 0;        // of its 32 bytes on the device
    bool written = true;              // false: created, its entry not yet on the disk
    std::string dos_name() const;     // "SAVE0.ZKN"
    bool is_folder() const { return attributes & ATTR_FOLDER; }
};

// Why the last call on a volume failed; none after one that succeeded.
enum class FatFault : uint8_t {
    none,
    damaged,     // a chain leaves the volume, loops, or is shorter than its file
    io,          // a sector cannot be read or written
    full,        // no free cluster or entry
    read_only,   // the device is not writable
    changed,     // the disk changed under the call (another program wrote into it)
    bad_name,    // no 8.3 name
};

struct FatVolume {
    SectorDevice* device = nullptr;
    uint64_t base = 0;                // byte offset of the boot sector on the device
    Bpb bpb;
    bool fat16 = false;
    uint32_t clusters = 0;            // data clusters, numbered from 2
    uint32_t cluster_bytes = 0;
    uint64_t fat_offset = 0, root_offset = 0, data_offset = 0;   // from base
    std::map<uint32_t, std::vector<uint8_t>> fat_sectors;       // read by the call under way (first copy)
    std::set<uint64_t> reserved_entries;                         // given to created files
    FatFault fault = FatFault::none;                             // of the last call
};

// The file system whose boot sector is at byte `offset` of the device (on a floppy
// without a parameter block, the one fixed_floppy_bpb gives), which must end by
// byte `end` (its partition's end; the disk's end in any case); error names what is wrong
// when it is none. The volume keeps a pointer to the device.
std::optional<FatVolume> fat_mount(SectorDevice& device, uint64_t offset, std::string& error,
                                   uint64_t end = UINT64_MAX);
constexpr const char* PAST_PARTITION_END = "the FAT file system runs past the end of its partition";

constexpr uint32_t ROOT = 0;   // the folder "cluster" of the root

// The first cluster of the folder a DOS path names from folder `from` (the root unless
// given; "", "\" or "/" is `from` itself; "." parts are skipped, ".." is not followed);
// nullopt when a part is missing or not a folder (fault none), or a folder on the way
// cannot be read (fault damaged or io). `stored`, when given, receives the
// path's folders as stored, each after a '\' ("\GAMES\ZK"; "" for `from` itself).
std::optional<uint32_t> fat_folder(FatVolume& volume, std::string_view path, uint32_t from = ROOT,
                                   std::string* stored = nullptr);

// Sets a file's size to `size`, when smaller, and frees the clusters past it: the entry
// first, then the FAT, so that no entry is ever left beyond its chain. False on failure.
bool fat_truncate(FatVolume& volume, FatEntry& file, uint32_t size, DosStamp stamp);

// Every file and folder of a folder ("." and ".." and volume labels left out), in the
// order they are stored; nullopt when the folder cannot be read.
std::optional<std::vector<FatEntry>> fat_list(FatVolume& volume, uint32_t folder);

// A walk over the folders of a volume that reads each of its clusters at most once, so
// that shared, crossed or looping folder chains cost no more than one pass.
struct FolderScan {
    std::vector<bool> seen;   // by cluster number: read by this walk
    bool root_seen = false;
    bool started = false;     // the FAT read by the walk's first folder serves the rest
};

// Calls f for each entry of a folder that fat_list would list, in order, reading only
// clusters the scan has not read: a folder whose chain runs into clusters read before is
// visited up to them, and one that starts on such a cluster has no entries. False when a
// cluster cannot be read or the chain leaves the volume (f saw the entries before).
bool fat_scan_folder(FatVolume& volume, uint32_t folder, FolderScan& scan,
                     const std::function<void(const FatEntry&)>& f);

// The entry of `name` (any case) in a folder; nullopt when none (fault none) or when the
// folder cannot be read (fault damaged or io).
std::optional<FatEntry> fat_find(FatVolume& volume, uint32_t folder, std::string_view name);

// Up to n bytes from `offset` of a file; the count read, or -1 when the chain is broken
// or a sector cannot be read.
int32_t fat_read(FatVolume& volume, const FatEntry& file, uint32_t offset, void* out, uint32_t n);

// Writes n bytes at `offset` of a file, allocating clusters past its end, and stamps the
// entry: n, or -1 with nothing of the file system changed when the disk is full,
// read-only or a write fails (a host failure part-way leaves data written but the FAT and
// entry as they were, or the FAT written and the entry as it was).
int32_t fat_write(FatVolume& volume, FatEntry& file, uint32_t offset, const void* data, uint32_t n,
                  DosStamp stamp);

// Replaces the whole contents of a file without touching its clusters: the bytes go to
// free clusters and their chain into the FAT, then (flushed) the file's entry, one write
// inside one sector, points to them with the new size, then (flushed) the old chain is
// freed. Stopped at any write, the file holds its old bytes or its new ones, whole; at
// worst clusters are lost (a FAT checker reclaims them). no_room: the volume has no room
// for the second copy, and nothing was written (fault full).
enum class FatReplace : uint8_t { replaced, no_room, failed };
FatReplace fat_replace(FatVolume& volume, FatEntry& file, const void* data, uint32_t n, DosStamp stamp);

// A new, empty file of `name` in a folder: a free entry is found (a subfolder grows by a
// cluster when full) and kept for it; the entry is written by fat_write or
// fat_store_entry. nullopt when the name is not a valid 8.3 name, or no entry is free.
std::optional<FatEntry> fat_create(FatVolume& volume, uint32_t folder, std::string_view name);

// Writes a file's directory entry as it stands, stamped; false on failure.
bool fat_store_entry(FatVolume& volume, FatEntry& file, DosStamp stamp);

// The stored 11-byte form of a DOS name ("save0.old" → "SAVE0   OLD"), ASCII letters in
// upper case; nullopt when it is no 8.3 name.
std::optional<std::array<uint8_t, 11>> short_name(std::string_view name);

}  // namespace pc98::disk
