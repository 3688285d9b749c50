// Sector devices: a disk image file seen as numbered sectors of one size. Each image
// format has a small adapter (one file each: hdi.cpp, nhd.cpp, thd.cpp, raw.cpp,
// d88.cpp, nfd.cpp, dcp.cpp, dip.cpp, fdd.cpp, vhd.cpp, slh.cpp) that recognises the
// format by its header fields and sizes, never by the file's name, and says where each
// sector lies in the file: all in a row after a header, or one file offset per sector
// found through the image's sector IDs (C/H/R) or track map. Reads and writes go
// straight to the file, only the bytes asked for (within an operation, operation.h, a
// read takes whole sectors, each once); a write never reaches a byte outside
// the disk's sectors, except where a format asks for it (an FDD sector not yet stored,
// below). Formats whose files grow as the disk is written (THD, VHD) may end before the
// last sector: the bytes past the file's end read as zeros, and a write there extends the
// file (the gap reads as zeros too) in whole sectors: after any write such a file ends on
// a sector's end, as readers of those formats fail a short last sector. refused.cpp names
// the formats that are recognised but not read. The registry (formats.h) lists them all
// and orders their probes.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "storage/file.h"

namespace pc98::disk {

struct Geometry {
    uint32_t cylinders = 0;
    uint32_t heads = 0;
    uint32_t sectors = 0;   // per track
};

constexpr uint64_t NO_SECTOR = UINT64_MAX;

// Where an adapter found the sectors of one disk.
struct Layout {
    std::string format;                    // "HDI", "D88", ...
    bool floppy = false;                   // the file system starts at sector 0
    uint32_t sector_size = 0;
    Geometry geometry;
    uint64_t sector_count = 0;
    uint64_t data_offset = 0;              // sector n at data_offset + n × sector_size,
    std::vector<uint64_t> sector_offsets;  // unless this holds one offset per sector
                                           // (NO_SECTOR for a sector the image lacks)
    bool write_protected = false;          // the image's own write-protect flag
    bool grows = false;                    // the file may end before the last sector
    // Sectors stored more than once in a row (NFD retry copies): sector -> copies after
    // the first. A write goes to every copy, so that a reader that picks one of them
    // sees what was written.
    std::map<uint64_t, uint32_t> retry_copies;
    // Sectors the image does not store but reads as one repeated byte (FDD; their
    // offset is NO_SECTOR): a write stores the whole sector at the file's end, then
    // points the sector's 12-byte entry at `entry` to it (fill byte FFh, offset at 8).
    struct Filled {
        uint8_t fill;
        uint64_t entry;
    };
    std::map<uint64_t, Filled> filled;
    // Where a format that places sectors itself keeps what in the file: its header, each
    // sector's ID record and data (retry copies included), whether the layout keeps the
    // sector or not. Checked once at open (no two overlap), then dropped; empty for
    // sectors in a row after a header.
    struct Extent {
        enum Kind : uint8_t { header, id, data, special } kind;
        uint64_t at, bytes;
        uint32_t cylinder = 0, head = 0, record = 0;   // of the sector; the track of a special record
    };
    std::vector<Extent> extents;
};

// The image file as the adapters read it. open_image reads its first PROBE_HEAD bytes
// (or the whole of a shorter file) once, for all the probes: a read inside them takes
// them from `head`, and only what lies beyond goes to the file.
constexpr size_t PROBE_HEAD = 64 * 1024;
struct ImageFile {
    int fd = -1;
    uint64_t size = 0;
    std::vector<uint8_t> head;
    // False when the file ends before n bytes were read.
    bool read(uint64_t offset, void* out, size_t n) const;
};

// An adapter's answer: not its format (neither field set), its format but damaged (error:
// one line naming what is wrong), or the layout of disk `disk` (1 the first).
struct Probe {
    std::optional<Layout> layout;
    std::string error;
    bool recognised() const { return layout.has_value() || !error.empty(); }
};

Probe probe_nhd(const ImageFile& file);
Probe probe_nfd(const ImageFile& file);
Probe probe_d88(const ImageFile& file, uint32_t disk);
Probe probe_hdi(const ImageFile& file);   // HDI and FDI share their header
Probe probe_thd(const ImageFile& file);
Probe probe_vhd(const ImageFile& file);
Probe probe_slh(const ImageFile& file);
Probe probe_raw(const ImageFile& file);
Probe probe_dcp(const ImageFile& file);   // DCP and DCU
Probe probe_dip(const ImageFile& file);
Probe probe_fdd(const ImageFile& file);
// Formats recognised only to be refused: their error says "is a ... disk image, which
// zkedit does not read" (see NOT_READ).
Probe probe_refused(const ImageFile& file);

// The layout of a disk whose sectors follow a header of `header` bytes in a row, with a
// one-line error when the geometry is impossible (no cylinders, heads or sectors, more
// than 65535, 255 and 255) or the file ends before the last sector (unless the format's
// files grow).
Probe linear_layout(const std::string& format, const ImageFile& file, uint64_t header, uint32_t sector_size,
                    Geometry geometry, bool floppy, bool grows = false);

// The first two of a layout's extents that overlap, or one that runs past the file's end,
// as one line ("the header and the ID of sector C0 H1 R3 overlap"); empty when none do.
std::string extent_fault(std::vector<Layout::Extent> extents, uint64_t file_size);

// One sector as the image's sector IDs name it (D88, NFD), with its data's place.
struct SectorId {
    uint32_t cylinder, head, record;   // C, H, R (records count from 1)
    uint32_t size;                     // bytes of data
    uint64_t offset;                   // in the file
};

// The layout of a floppy found through its sector IDs: the sector size and the sectors per
// track are those of cylinder 0, head 0; a sector of another size, or an ID outside the
// geometry, is left out. Empty when cylinder 0, head 0 has no sector 1.
std::optional<Layout> layout_from_ids(const std::string& format, const std::vector<SectorId>& ids,
                                      uint32_t heads);

// A raw floppy's geometry from its size alone (2HD of 8 or 9 sectors of 1024 bytes, 1.44
// MB, 1.2 MB, 640 KB and 720 KB); sectors 0 when the size is none of them.
Geometry raw_floppy_geometry(uint64_t size, uint32_t& sector_size);

// The sectors read by the operation under way on a device (operation.h), kept for its
// later reads and dropped when it ends: empty between operations.
struct OperationCopies {
    std::unordered_map<uint64_t, std::vector<uint8_t>> sectors;   // by device sector
    uint32_t depth = 0;                                           // operations open (nested ones share)
    uint64_t serial = 0;                                          // of the one open, for the test hook
};

// The image file is held open for reading only: a descriptor open for writing is opened
// by the first write after a flush and closed by the next flush, so that between saves
// this process is no writer of the image (the look for other writers, writers.h, asks
// the kernel whether anyone writes, this process included). It must be the same file
// (device and inode) as the one read: an image replaced under its name since is not
// written.
struct SectorDevice {
    HostFile file{-1};         // read only
    bool writable = false;     // the file may be opened for writing
    std::string path;          // as opened, for the descriptor that writes
    HostFile writer{-1};       // open for writing from a write to the next flush
    Layout layout;
    // Test hook: the n-th write from now and every one after it fail before they touch
    // the file, as a crash stops them (0: off).
    uint64_t fail_countdown = 0;
    int error = 0;   // errno of the last write or flush that failed (ENOSPC: the host's disk is full)
    mutable OperationCopies copies;
};

// The error of a file of no known format is unknown_format_error() (formats.h).
// The end of the error of a format that is recognised but not read; the error starts with
// "is a" so that the file's name goes before it.
constexpr const char* NOT_READ = "disk image, which zkedit does not read";

// Opens an image file and finds its format (the registry's probes, formats.h); disk
// picks a disk of a file holding several (1 the first; only D88 files hold more than
// one). A file that cannot be written, or
// whose header says write-protected, opens read-only. On failure error names what is
// wrong in one line (without the file's name).
std::optional<SectorDevice> open_image(const std::string& path, uint32_t disk, std::string& error);

// Bytes of the disk from byte `offset` (sector × sector size + byte); false when a
// sector lies outside the disk or the image lacks it, or the host read or write fails.
// Within an operation (operation.h) a read takes each sector from the file once and a
// write keeps the operation's copies as the file now holds them.
bool device_read(const SectorDevice& device, uint64_t offset, void* out, size_t n);
bool device_write(SectorDevice& device, uint64_t offset, const void* data, size_t n);
// The bytes as the file holds them now, whatever the operation read before, kept in no
// new copy (those the operation has take them): the check made before a write that must
// not go over another program's change, and bytes read once and not needed again (the
// FAT's other copies, compared with the first).
bool device_read_fresh(const SectorDevice& device, uint64_t offset, void* out, size_t n);
// The same straight to and from the file, below the operation's copies (device.cpp);
// for operation.cpp.
bool device_read_file(const SectorDevice& device, uint64_t offset, void* out, size_t n);
bool device_write_file(SectorDevice& device, uint64_t offset, const void* data, size_t n);
// What was written so far is on the disk before anything written after (fdatasync); the
// descriptor that wrote it is closed.
bool device_flush(SectorDevice& device);

// Little-endian fields of headers and file systems.
inline uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t le32(const uint8_t* p) { return le16(p) | static_cast<uint32_t>(le16(p + 2)) << 16; }
inline void put_le16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void put_le32(uint8_t* p, uint32_t v) {
    put_le16(p, static_cast<uint16_t>(v));
    put_le16(p + 2, static_cast<uint16_t>(v >> 16));
}

bool valid_sector_size(uint32_t size);   // 128 to 4096, a power of two

}  // namespace pc98::disk
