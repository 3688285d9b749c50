// Disk images for the tests, made at run time: FAT file systems by mkfs.fat, files put in
// and read back by mtools, checked by fsck.fat; headers, sector IDs and partition tables
// written here. A disk is first built as its plain run of sectors, then wrapped in the
// format under test (wrap_*), and unwrapped again to be checked.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "image_writers/image_writers.h"
#include "storage/image/device.h"
#include "storage/image/operation.h"

namespace disktest {

using Bytes = std::vector<uint8_t>;

// A scratch folder, removed with everything in it.
struct Scratch {
    Scratch();
    ~Scratch();
    std::string path(const std::string& name) const { return dir + "/" + name; }
    std::string dir;
};

// Every access to an image file's bytes while it lives (the device's test hook).
struct AccessLog {
    AccessLog();
    ~AccessLog();
    AccessLog(const AccessLog&) = delete;
    AccessLog& operator=(const AccessLog&) = delete;
    size_t count(pc98::disk::DeviceAccess::Kind kind) const;
    // The first access that breaks "one operation reads what it needs once", as one line
    // ("" when none does): a device read outside any operation, or a sector read from the
    // file twice by one operation (loaded, or read fresh), unless the second is the check
    // just before a write: a fresh read that a write of the same bytes follows in its
    // operation. Devices of sectors of `sector_size` bytes.
    std::string read_twice(uint32_t sector_size) const;
    std::vector<pc98::disk::DeviceAccess> accesses;
};

// Runs a shell command; its standard output and error, and its exit status.
std::string run(const std::string& command, int* status = nullptr);

Bytes read_file(const std::string& path);
void write_file(const std::string& path, const Bytes& bytes);
void write_at(const std::string& path, uint64_t offset, const Bytes& bytes);
Bytes read_at(const std::string& path, uint64_t offset, size_t n);
Bytes random_bytes(size_t n, uint32_t seed);
Bytes text(const std::string& s);

// A sparse file of `size` bytes.
void make_sparse(const std::string& path, uint64_t size);

// mkfs.fat of `sectors` logical sectors of `sector_size` bytes at byte `offset` of an
// existing file; `options` adds to the command (e.g. "-F 12 -s 1 -r 192").
void mkfs(const std::string& file, uint64_t offset, uint32_t sector_size, uint32_t sectors,
          const std::string& options);

// mtools on the file system at byte `offset` of a file; "/" separates DOS folders.
void mmd(const std::string& file, uint64_t offset, const std::string& folder);
void mput(const std::string& file, uint64_t offset, const std::string& dos_path, const Bytes& bytes);
Bytes mget(const std::string& file, uint64_t offset, const std::string& dos_path);
std::string mdir(const std::string& file, uint64_t offset, const std::string& folder);
void mdel(const std::string& file, uint64_t offset, const std::string& dos_path);

// A folder whose name (UTF-8 here) is stored in Shift-JIS: mtools makes it under a
// placeholder name, whose entry then gets the bytes iconv gives (mmd itself stores
// double-byte names only as long names). mtools reads such names with the code page
// of mtools_932(); the Shift-JIS bytes are returned.
std::string mmd_sjis(const std::string& file, uint64_t offset, const std::string& parent, const std::string& name);
// Points mtools at a configuration of code page 932 (Shift-JIS) for this process.
void mtools_932();

// fsck.fat -n of the file system of `bytes` bytes at `offset` (copied out first); its
// output, "" when it found nothing to mend.
std::string fsck_complaints(const std::string& file, uint64_t offset, uint64_t bytes);

// The lines of a report of fsck.fat that say more than that clusters were lost or that
// the second FAT copy lags behind the first: a write stopped part-way may leave those,
// and both keep every file as it was.
std::string fsck_serious(const std::string& report);

// A PC-98 partition table entry into sector 1 of a plain disk.
using PartitionSpec = imagewriters::PartitionEntry;
void write_partition(const std::string& disk, uint32_t sector_size, uint32_t index, const PartitionSpec& p);

// An image wrapped around a plain disk: its file, and the file offset of every sector.
struct Wrapped {
    std::string file;
    std::vector<uint64_t> sector_offsets;   // of the disk's sectors, in order
};

Wrapped wrap_hdi(const std::string& disk, const std::string& out, uint32_t sector_size,
                 pc98::disk::Geometry geometry, uint32_t header = 4096);
Wrapped wrap_nhd(const std::string& disk, const std::string& out, uint32_t sector_size,
                 pc98::disk::Geometry geometry);
Wrapped wrap_thd(const std::string& disk, const std::string& out);   // 8 × 33 × 256
Wrapped wrap_dip(const std::string& disk, const std::string& out);   // 77 × 2 × 8 × 1024
// Floppies by sector IDs: tracks in order, the sectors of each track stored interleaved
// (odd records first), so that only their IDs find them. The layouts and the fields
// are those of image_writers.h.
Wrapped wrap_d88(const std::string& disk, const std::string& out, uint32_t sector_size,
                 pc98::disk::Geometry geometry, bool write_protected = false);
Wrapped wrap_nfd0(const std::string& disk, const std::string& out, uint32_t sector_size,
                  pc98::disk::Geometry geometry);
// extras: a retry copy and a special record on track 0 (see imagewriters::nfd1).
Wrapped wrap_nfd1(const std::string& disk, const std::string& out, uint32_t sector_size,
                  pc98::disk::Geometry geometry, bool extras = false);
Wrapped wrap_fdd(const std::string& disk, const std::string& out, uint32_t sector_size,
                 pc98::disk::Geometry geometry);
// DCP/DCU; tracks not in `stored` (by cylinder × heads + head) are left out.
Wrapped wrap_dcp(const std::string& disk, const std::string& out, uint32_t sector_size,
                 pc98::disk::Geometry geometry, const std::vector<bool>& stored = {});

// Hard disks in the formats whose header says little and whose files may grow.
Wrapped wrap_vhd(const std::string& disk, const std::string& out, uint32_t sector_size,
                 pc98::disk::Geometry geometry);
Wrapped wrap_slh(const std::string& disk, const std::string& out, uint32_t sector_size,
                 pc98::disk::Geometry geometry);
// Cuts a linear image (THD, VHD) after its last sector that holds a byte other than
// zero, as the emulators that grow such files leave them.
void trim_to_data(const Wrapped& image, uint32_t sector_size);
// A copy of a linear image, as long as its whole disk (zeros added), for mtools and fsck.
std::string full_length_copy(const Wrapped& image, uint32_t sector_size, const std::string& out);

// The plain disk back out of a wrapped image, for mtools and fsck (zeros for a sector
// the image does not store).
void unwrap(const Wrapped& image, uint32_t sector_size, const std::string& disk);
// The plain disk out of an FDD image by its sector table as it is now (sectors stored
// since it was made included; one not stored reads as its fill byte), without floptool,
// which takes a third of a second an image.
void unwrap_fdd(const std::string& image, const std::string& disk);
// The plain disk as MAME's floptool reads the image: `floptool flopconvert FORMAT pc98`
// ("d88", "nfd", "pc98_fdi", "dcx", "dip", "fdd") into `disk`; "" when it succeeded, else
// what floptool said.
// `output` names floptool's raw layout to write: "pc98", or "pc" for the disks of 512-byte
// sectors that the PC-98 one lacks (2DD, 1.44 MB).
std::string floptool_raw(const std::string& image, const std::string& format, const std::string& disk,
                         const std::string& output = "pc98");
// A file of the root folder as MAME's imgtool reads it out of an image ("d88_fat").
Bytes imgtool_get(const std::string& image, const std::string& format, const std::string& name);

}  // namespace disktest
