// Image formats recognised by their contents: each adapter finds every sector where its
// format keeps it (sector IDs looked up, not assumed in order), writes reach only the
// sector written, and damaged headers are one-line errors.
#include <filesystem>
#include <functional>
#include <regex>

#include <gtest/gtest.h>

#include "disk_fixture.h"
#include "storage/image/device.h"
#include "storage/image/operation.h"
#include "storage/image/partition.h"
#include "support/difference.h"

namespace {

namespace fs = std::filesystem;
using namespace disktest;
using pc98::disk::DeviceAccess;
using pc98::disk::Geometry;

// The sizes are products the cases below rely on: 77 × 2 × 8 gives 1232 sectors, which at 1024
// bytes each make 1261568 bytes. Other shapes are written out where they are used.
constexpr Geometry FLOPPY_2HD{77, 2, 8};
// 10 × 8 × 17 gives 1360 sectors, or 696320 bytes at 512 each. The SLH case with a wrong size
// expects that number in its error text, so a change here must be made there too.
constexpr Geometry SMALL_HD{10, 8, 17};
// 33 sectors a track and 8 heads are what wrap_thd assumes; only the cylinder count is free. Here
// 4 × 8 × 33 gives 1056 sectors of 256 bytes.
constexpr Geometry SMALL_THD{4, 8, 33};

// A plain disk whose every sector says its own number.
void stamped_disk(const std::string& path, uint64_t sectors, uint32_t size, uint8_t salt = 0) {
    // The whole disk is built in memory, so this suits small disks only. With `sectors` 0 the loop
    // does not run and an empty file is written, which the "empty" case uses.
    Bytes bytes(sectors * size);
    for (uint64_t n = 0; n < sectors; ++n) {
        // Neighbouring sectors differ by 7 in their fill, so data taken from the next sector
        // shows. The byte wraps at 256: sector 40 gets 280, stored as 24. The fill repeats after
        // 256 sectors, and only the number written next tells sector 0 from sector 256.
        std::fill(&bytes[n * size], &bytes[(n + 1) * size], static_cast<uint8_t>(n * 7 + salt));
        // The number goes over the first four bytes of the fill, so `size` must be at least 4.
        // With salt 0, sector 0 is wholly zero, fill and number alike, and is the one sector of a
        // stamped disk that holds a single byte value.
        pc98::disk::put_le32(&bytes[n * size], static_cast<uint32_t>(n));
    }
    write_file(path, bytes);
}

// The first factor is widened before multiplying, so the product, and the byte offsets worked out
// from it, are 64-bit.
uint64_t count(Geometry g) { return uint64_t{g.cylinders} * g.heads * g.sectors; }

// Two reads of the file (the probes' shared first bytes and their own) that take in the
// same byte, as one line; "" when none do.
std::string overlapping_reads(const std::vector<DeviceAccess>& accesses) {
    // Each pair is a half-open range, start and one past the end. Accesses of other kinds are left
    // out, since a sector may rightly be read after the probes have looked at it.
    std::vector<std::pair<uint64_t, uint64_t>> reads;
    for (const DeviceAccess& a : accesses)
        if (a.kind == DeviceAccess::head || a.kind == DeviceAccess::probe) reads.emplace_back(a.offset, a.offset + a.bytes);
    // Once sorted by start, comparing neighbours is enough: if a range reaches into any later one,
    // it also reaches into the one right after it, which starts no later.
    std::sort(reads.begin(), reads.end());
    // Starting at 1 also covers zero or one read. Ranges that only touch are fine: 0 to 512 and
    // 512 to 1024 pass, while 0 to 512 and 500 to 600 are reported as bytes 500 to 512.
    for (size_t i = 1; i < reads.size(); ++i)
        if (reads[i].first < reads[i - 1].second)
            return "bytes " + std::to_string(reads[i].first) + " to " + std::to_string(reads[i - 1].second) + " read twice";
    return "";
}

// What a case's maker hands to the test: the image, and where in it each sector of the disk should
// be found, in disk order. An entry may be NO_SECTOR for a sector that the image does not store.
struct Made {
    std::string file;
    std::vector<uint64_t> sector_offsets;   // empty for the damaged ones
};

// One row of the table below. A row that expects an error sets `format` to nullptr and may stop
// after `error`: the remaining fields are then 0, false and disk 1. A row that expects success
// must give the sector size and floppy flag, as both are compared with the layout.
struct FormatCase {
    const char* name;
    std::function<Made(const Scratch&)> make;
    const char* format;   // expected format, or nullptr when an error is expected
    const char* error;    // a part of the expected error
    uint32_t sector_size;
    bool floppy;
    // Counted from 1, as open_image takes it.
    uint32_t disk = 1;
};

// The wrapper comes in as a plain function pointer of four parameters. Default arguments are not
// part of a function's type, so a wrap_* function with a fifth parameter cannot be passed as it is
// and goes through one of the adapters below. The files "plain" and "image" are left in the
// scratch folder.
Made floppy_in(const Scratch& s, Wrapped (*wrap)(const std::string&, const std::string&, uint32_t, Geometry)) {
    stamped_disk(s.path("plain"), count(FLOPPY_2HD), 1024);
    const Wrapped w = wrap(s.path("plain"), s.path("image"), 1024, FLOPPY_2HD);
    return {w.file, w.sector_offsets};
}

Wrapped d88(const std::string& d, const std::string& o, uint32_t n, Geometry g) { return wrap_d88(d, o, n, g); }
// Serves both HDI and FDI: the same header is expected to be recognised as FDI around a floppy's
// geometry and as HDI around SMALL_HD.
Wrapped hdi(const std::string& d, const std::string& o, uint32_t n, Geometry g) { return wrap_hdi(d, o, n, g); }
Wrapped nfd1(const std::string& d, const std::string& o, uint32_t n, Geometry g) { return wrap_nfd1(d, o, n, g); }
// Asks for the retry copy and the special record on track 0, so the file holds more than one run
// of data per sector and the sectors must still be found where the offsets say.
Wrapped nfd1_extras(const std::string& d, const std::string& o, uint32_t n, Geometry g) {
    return wrap_nfd1(d, o, n, g, true);
}
Wrapped fdd(const std::string& d, const std::string& o, uint32_t n, Geometry g) { return wrap_fdd(d, o, n, g); }
Wrapped dcp(const std::string& d, const std::string& o, uint32_t n, Geometry g) { return wrap_dcp(d, o, n, g); }
// The size and geometry are dropped because the format has only one shape. Callers must therefore
// pass a 77 × 2 × 8 disk of 1024-byte sectors, which FLOPPY_2HD through floppy_in is.
Wrapped dip(const std::string& d, const std::string& o, uint32_t, Geometry) { return wrap_dip(d, o); }

// A floppy of another geometry in a format.
Made floppy_of(const Scratch& s, Geometry g, uint32_t size,
               Wrapped (*wrap)(const std::string&, const std::string&, uint32_t, Geometry)) {
    // The disk is stamped with the same geometry and sector size that the wrapper is given next;
    // the two must agree, since the wrapper takes the plain file's sectors by them.
    stamped_disk(s.path("plain"), count(g), size);
    const Wrapped w = wrap(s.path("plain"), s.path("image"), size, g);
    return {w.file, w.sector_offsets};
}

// A DCP whose odd cylinders' second head is not stored.
Made dcp_with_gaps(const Scratch& s) {
    stamped_disk(s.path("plain"), count(FLOPPY_2HD), 1024);
    // One flag a track, numbered cylinder × 2 + head: 154 of them for 77 cylinders.
    std::vector<bool> stored(FLOPPY_2HD.cylinders * 2, true);
    // Track 3 is cylinder 1, head 1; track 7 is cylinder 3, head 1; and so on up to 151. The last
    // track, 153, belongs to the even cylinder 76 and stays stored, which the format test needs:
    // it writes to the disk's last two sectors and looks them up in the file.
    for (size_t t = 3; t < stored.size(); t += 4) stored[t] = false;
    const Wrapped w = wrap_dcp(s.path("plain"), s.path("image"), 1024, FLOPPY_2HD, stored);
    return {w.file, w.sector_offsets};
}

// The header of an NFD r1 made by the fixture, and where its track table starts.
constexpr uint64_t NFD1_TRACKS = 0x120;
// Reads the table's entry for a track, a 4-byte little-endian file offset: the entry for track 7
// lies at 0x120 + 28 = 0x13C. It is read from the image as it now is, so a caller that overwrites
// entries must fetch the values it needs first.
uint64_t nfd1_track(const Made& m, uint32_t track) {
    return pc98::disk::le32(read_at(m.file, NFD1_TRACKS + 4 * track, 4).data());
}

// The two formats share one maker so that they wrap the same 1360 sectors of 512 bytes, and a
// difference between them can only come from the header.
Made hd_in(const Scratch& s, bool nhd) {
    stamped_disk(s.path("plain"), count(SMALL_HD), 512);
    const Wrapped w = nhd ? wrap_nhd(s.path("plain"), s.path("image"), 512, SMALL_HD)
                          : wrap_hdi(s.path("plain"), s.path("image"), 512, SMALL_HD);
    return {w.file, w.sector_offsets};
}

// A hard disk of the sector size in a VHD or SLH file.
Made linear_in(const Scratch& s, bool vhd, uint32_t size) {
    // The sector size goes both into the plain disk and into the wrapper, so the same geometry
    // gives a file half as large at 256 bytes as at 512.
    stamped_disk(s.path("plain"), count(SMALL_HD), size);
    const Wrapped w = vhd ? wrap_vhd(s.path("plain"), s.path("image"), size, SMALL_HD)
                          : wrap_slh(s.path("plain"), s.path("image"), size, SMALL_HD);
    return {w.file, w.sector_offsets};
}

Made thd_in(const Scratch& s) {
    // No geometry or sector size is passed to wrap_thd, so the plain disk has to be 8 heads of 33
    // sectors of 256 bytes already.
    stamped_disk(s.path("plain"), count(SMALL_THD), 256);
    const Wrapped w = wrap_thd(s.path("plain"), s.path("image"));
    return {w.file, w.sector_offsets};
}

// For images that must be refused: the offsets are dropped, since there will be no device to
// compare them with. Calls can be nested to damage several places, as only the file matters from
// one to the next.
Made damaged(Made m, uint64_t offset, Bytes bytes) {
    write_at(m.file, offset, bytes);
    return {m.file, {}};
}

// A header field changed that the format does not read: the sectors stay where they were.
Made patched(Made m, uint64_t offset, Bytes bytes) {
    // The bytes are overwritten in place and the file keeps its length, so the offsets passed on
    // still hold.
    write_at(m.file, offset, bytes);
    return m;
}

// `bytes` is how much to take off the end, not what to leave. To keep the first 100 bytes a caller
// passes the file's size less 100; to drop only the offsets and leave the file whole it passes 0.
Made cut(Made m, uint64_t bytes) {
    fs::resize_file(m.file, fs::file_size(m.file) - bytes);
    return {m.file, {}};
}

// The reverse of pc98::disk::le32, which reads a number from bytes: this one gives the four bytes
// to write, so 20 becomes 14 00 00 00 in hexadecimal.
Bytes le32(uint32_t v) {
    Bytes b(4);
    pc98::disk::put_le32(b.data(), v);
    return b;
}

// No header, so sector n is simply at n × size. The stamped disk is written straight to "image",
// without a "plain" beside it.
Made raw(const Scratch& s, uint64_t sectors, uint32_t size) {
    stamped_disk(s.path("image"), sectors, size);
    std::vector<uint64_t> offsets;
    for (uint64_t n = 0; n < sectors; ++n) offsets.push_back(n * size);
    return {s.path("image"), offsets};
}

Made raw_hd(const Scratch& s) {
    Made m = raw(s, count(SMALL_HD), 512);
    // Index 1 and not 0, because the table lies in sector 1 and the format test reads that
    // sector's number from its first four bytes. An entry at index 0 would overwrite them.
    write_partition(m.file, 512, 1, {});   // entry 0 keeps the sector's stamp
    return m;
}

// Two D88 disks in one file; the second's sectors are read.
Made two_d88(const Scratch& s) {
    stamped_disk(s.path("plain"), count(FLOPPY_2HD), 1024);
    wrap_d88(s.path("plain"), s.path("first"), 1024, FLOPPY_2HD);
    // Both disks are made from the same plain file, so their sectors read alike. What shows that
    // the second was opened is the write check of the format test, where the changed bytes must be
    // at the second disk's offsets.
    Wrapped second = wrap_d88(s.path("plain"), s.path("second"), 1024, FLOPPY_2HD);
    Bytes both = read_file(s.path("first"));
    const uint64_t first_size = both.size();
    const Bytes tail = read_file(second.file);
    both.insert(both.end(), tail.begin(), tail.end());
    write_file(s.path("image"), both);
    // The wrapper counted these offsets from the start of its own file; in the joined file they
    // come after the whole of the first disk.
    for (uint64_t& at : second.sector_offsets) at += first_size;
    return {s.path("image"), second.sector_offsets};
}

// Rows that expect a format must come from a maker that keeps the offsets (patched, raw, the *_in
// makers), rows that expect an error may use damaged or cut. The error texts are matched as parts,
// so a row gives just enough to tell which check refused the image.
const FormatCase CASES[] = {
    {"hdi", [](const Scratch& s) { return hd_in(s, false); }, "HDI", "", 512, false},
    {"hdi truncated", [](const Scratch& s) { return cut(hd_in(s, false), 1000); }, nullptr, "HDI image truncated"},
    {"hdi lying geometry", [](const Scratch& s) { return damaged(hd_in(s, false), 0x1C, le32(20)); }, nullptr,
     "HDI header: data size"},
    // Emulators write the data size as the geometry's bytes, those plus the header, or 0,
    // and some use the first field.
    {"hdi data size with the header",
     [](const Scratch& s) { return patched(hd_in(s, false), 0x0C, le32(count(SMALL_HD) * 512 + 4096)); }, "HDI", "",
     512, false},
    {"hdi data size 0", [](const Scratch& s) { return patched(hd_in(s, false), 0x0C, le32(0)); }, "HDI", "", 512,
     false},
    {"hdi first field used", [](const Scratch& s) { return patched(hd_in(s, false), 0, le32(0x12345678)); }, "HDI",
     "", 512, false},
    {"hdi first field used, data size 0", [](const Scratch& s) {
         // The inner call fills the first field, the outer one then clears the data size at 0x0C.
         // Both changes are in one image, to show that neither field is needed to recognise it
         // when the other is unusual as well.
         return patched(patched(hd_in(s, false), 0, le32(0xFFFFFFFF)), 0x0C, le32(0));
     },
     "HDI", "", 512, false},
    {"hdi no geometry", [](const Scratch& s) { return damaged(hd_in(s, false), 0x18, le32(0)); }, nullptr,
     "impossible geometry"},
    {"fdi", [](const Scratch& s) { return floppy_in(s, hdi); }, "FDI", "", 1024, true},
    {"fdi truncated", [](const Scratch& s) { return cut(floppy_in(s, hdi), 1024); }, nullptr, "FDI image truncated"},
    {"nhd", [](const Scratch& s) { return hd_in(s, true); }, "NHD", "", 512, false},
    {"nhd truncated", [](const Scratch& s) { return cut(hd_in(s, true), 512); }, nullptr, "NHD image truncated"},
    {"nhd lying sector size", [](const Scratch& s) { return damaged(hd_in(s, true), 0x11C, {0x2C, 0x01}); },
     nullptr, "NHD header: impossible sector size 300"},
    {"nhd lying geometry", [](const Scratch& s) { return damaged(hd_in(s, true), 0x114, le32(11)); }, nullptr,
     "NHD image truncated"},
    {"nhd header cut", [](const Scratch& s) {
         Made m = hd_in(s, true);
         // Leaves the first 100 bytes. The size has to be taken from the finished image, which is
         // why the image is made first and kept in a variable.
         return cut(m, fs::file_size(m.file) - 100);
     },
     nullptr, "NHD header truncated"},
    {"thd", [](const Scratch& s) { return thd_in(s); }, "THD", "", 256, false},
    {"vhd", [](const Scratch& s) { return linear_in(s, true, 512); }, "VHD", "", 512, false},
    {"vhd of 256-byte sectors", [](const Scratch& s) { return linear_in(s, true, 256); }, "VHD", "", 256, false},
    {"vhd comment and size in MB ignored", [](const Scratch& s) {
         // The 128 bytes from 8 end at 0x88, short of the size field at 0x8C, so the two patches
         // do not touch each other or the fields from 0x8E on that the cases below damage.
         return patched(patched(linear_in(s, true, 512), 8, Bytes(128, 'x')), 0x8C, {0xFF, 0xFF});
     },
     "VHD", "", 512, false},
    {"vhd lying sector size", [](const Scratch& s) { return damaged(linear_in(s, true, 512), 0x8E, {0x2C, 0x01}); },
     nullptr, "VHD header: impossible sector size 300"},
    {"vhd without sectors", [](const Scratch& s) { return damaged(linear_in(s, true, 512), 0x94, le32(0)); },
     nullptr, "VHD header: no sectors"},
    {"vhd header cut", [](const Scratch& s) {
         Made m = linear_in(s, true, 512);
         return cut(m, fs::file_size(m.file) - 100);
     },
     nullptr, "VHD header truncated"},
    {"slh", [](const Scratch& s) { return linear_in(s, false, 512); }, "SLH", "", 512, false},
    {"slh of 256-byte sectors", [](const Scratch& s) { return linear_in(s, false, 256); }, "SLH", "", 256, false},
    {"slh truncated", [](const Scratch& s) { return cut(linear_in(s, false, 512), 512); }, nullptr,
     "SLH image truncated"},
    {"slh lying size", [](const Scratch& s) { return damaged(linear_in(s, false, 512), 4, le32(1234)); }, nullptr,
     "SLH header: size 1234 does not match the geometry (696320 bytes)"},
    {"slh lying geometry", [](const Scratch& s) { return damaged(linear_in(s, false, 512), 0x14, le32(0)); },
     nullptr, "SLH header: impossible geometry"},
    {"raw 2HD", [](const Scratch& s) { return raw(s, count(FLOPPY_2HD), 1024); }, "raw", "", 1024, true},
    {"raw 2HD of 9 sectors", [](const Scratch& s) { return raw(s, 77 * 2 * 9, 1024); }, "raw", "", 1024, true},
    {"raw 1.44 MB", [](const Scratch& s) { return raw(s, 2880, 512); }, "raw", "", 512, true},
    {"raw 1.2 MB", [](const Scratch& s) { return raw(s, 2400, 512); }, "raw", "", 512, true},
    {"raw hard disk", raw_hd, "raw", "", 512, false},
    {"d88", [](const Scratch& s) { return floppy_in(s, d88); }, "D88", "", 1024, true},
    {"d88 truncated", [](const Scratch& s) { return cut(floppy_in(s, d88), 3000); }, nullptr, "D88 image truncated"},
    {"d88 lying track offset", [](const Scratch& s) { return damaged(floppy_in(s, d88), 0x24, le32(0x7FFFFFF0)); },
     nullptr, "D88 image: track 1 runs past"},
    // Track offsets are the file's word: one into the header, one into a sector's data
    // (where zeros read as an ID), two tracks at one place.
    {"d88 track inside the header, where its name reads as an ID",
     [](const Scratch& s) {
         // The track table starts at 0x20 with 4 bytes a track, so 0x24 is track 1. Its offset
         // becomes 1, a place within the header.
         Made m = damaged(floppy_in(s, d88), 0x24, le32(1));
         // Sixteen bytes that make a believable sector ID at offset 1: cylinder 0, head 0, record
         // 1, size code 3, one sector in the track, and 0x0400 = 1024 bytes of data. Without them
         // the track could be refused for a nonsense ID before the overlap is looked at.
         return damaged(m, 1, {0, 0, 1, 3, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x04});
     },
     nullptr, "D88 image: the header and the ID of sector C0 H0 R1 overlap"},
    {"d88 track inside a sector's data",
     [](const Scratch& s) { return damaged(floppy_in(s, d88), 0x24, le32(0x2B0 + 16 + 8)); }, nullptr,
     "D88 image: the data of sector C0 H0 R1 and the ID of sector C0 H0 R0 overlap"},
    {"d88 two tracks at one place",
     [](const Scratch& s) {
         Made m = floppy_in(s, d88);
         // Track 2's entry at 0x28 gets the value of track 1's at 0x24. Both then lead to the same
         // ID, that of cylinder 0, head 1, which is why the error names one sector twice.
         return damaged(m, 0x28, read_at(m.file, 0x24, 4));
     },
     nullptr, "D88 image: the ID of sector C0 H1 R1 and the ID of sector C0 H1 R1 overlap"},
    {"d88 second disk", two_d88, "D88", "", 1024, true, 2},
    {"d88 missing disk", [](const Scratch& s) { return cut(floppy_in(s, d88), 0); }, nullptr, "D88 file holds 1 disk",
     0, false, 2},
    {"nfd r0", [](const Scratch& s) { return floppy_in(s, wrap_nfd0); }, "NFD", "", 1024, true},
    {"nfd r0 truncated", [](const Scratch& s) { return cut(floppy_in(s, wrap_nfd0), 1); }, nullptr,
     "NFD image: truncated sector data"},
    {"nfd r1", [](const Scratch& s) { return floppy_in(s, nfd1); }, "NFD", "", 1024, true},
    {"nfd r1 with a retry copy and a special record", [](const Scratch& s) { return floppy_in(s, nfd1_extras); },
     "NFD", "", 1024, true},
    {"nfd r1 2HC", [](const Scratch& s) { return floppy_of(s, {80, 2, 15}, 512, nfd1); }, "NFD", "", 512, true},
    {"nfd r1 truncated", [](const Scratch& s) { return cut(floppy_in(s, nfd1_extras), 1); }, nullptr,
     "NFD image: track 153's data run past the file's end"},
    {"nfd r1 lying heads", [](const Scratch& s) { return damaged(floppy_in(s, nfd1), 0x115, {3}); }, nullptr,
     "NFD image: impossible head count 3"},
    {"nfd r1 overlapping tables", [](const Scratch& s) {
         Made m = floppy_in(s, nfd1);
         // Track 7's table is made to start 32 bytes into that of track 6, so neither offset is
         // out of range by itself and only a comparison of the two tables can find the fault.
         return damaged(m, NFD1_TRACKS + 4 * 7, le32(static_cast<uint32_t>(nfd1_track(m, 6) + 32)));
     },
     nullptr, "NFD image: the tables of tracks 6 and 7 overlap"},
    // 164 tracks naming one table of 65535 IDs, in a header as long as the file: refused
    // before any table is read whole.
    {"nfd r1 one huge table for every track", [](const Scratch& s) {
         Made m = floppy_in(s, nfd1);
         // Taken before the entries are overwritten; the loop points tracks 1 to 163 at it, and
         // the count written last goes to the same place.
         const uint64_t first = nfd1_track(m, 0);
         for (uint32_t t = 1; t < 164; ++t) write_at(m.file, NFD1_TRACKS + 4 * t, le32(static_cast<uint32_t>(first)));
         // The header length is raised to the file's own size so that the huge table still counts
         // as inside the header. With the true length, the image would be refused for the reason
         // that the next case tests.
         write_at(m.file, 0x110, le32(static_cast<uint32_t>(fs::file_size(m.file))));
         return damaged(m, first, {0xFF, 0xFF});
     },
     nullptr, "NFD image: the tables of tracks 0 and 1 overlap"},
    {"nfd r1 table past the header's end", [](const Scratch& s) {
         Made m = floppy_in(s, nfd1);
         // Only the sector count in the table's first two bytes changes, to 65535. The offset
         // stays right, so it is the table's length that takes it out of the header.
         return damaged(m, nfd1_track(m, 0), {0xFF, 0xFF});
     },
     nullptr, "NFD image: track 0's table runs past the header's end"},
    {"nfd r1 table outside the header", [](const Scratch& s) {
         Made m = floppy_in(s, nfd1);
         const uint32_t header = pc98::disk::le32(read_at(m.file, 0x110, 4).data());
         // The entry itself is 64 bytes beyond the header length read from 0x110. The file goes on
         // past that point, so comparing with the file's size alone would not catch it.
         return damaged(m, NFD1_TRACKS + 4 * 20, le32(header + 64));
     },
     nullptr, "NFD image: track 20's table lies outside the header"},
    {"nfd unknown revision", [](const Scratch& s) { return damaged(floppy_in(s, nfd1), 13, {'2'}); }, nullptr,
     "NFD image: unknown revision R2"},
    {"fdd, sectors of one byte value named by their fill byte", [](const Scratch& s) { return floppy_in(s, fdd); },
     "FDD", "", 1024, true},
    {"fdd 1.44 MB", [](const Scratch& s) { return floppy_of(s, {80, 2, 18}, 512, fdd); }, "FDD", "", 512, true},
    {"fdd data outside the file", [](const Scratch& s) { return damaged(floppy_in(s, fdd), 0xDC + 12 * 30 + 8, le32(0x7FFFFFF0)); },
     nullptr, "FDD image: sector data outside the file"},
    {"fdd two sectors at one place",
     [](const Scratch& s) {
         Made m = floppy_in(s, fdd);
         // Table entries are 12 bytes from 0xDC, with the data offset 8 bytes in; entry 3's is at
         // 0x108. With odd records stored first the track runs 1, 3, 5, 7, 2, 4, 6, 8, so entries
         // 2 and 3 are records 5 and 7, the ones that the error names.
         return damaged(m, 0xDC + 12 * 3 + 8, read_at(m.file, 0xDC + 12 * 2 + 8, 4));
     },
     nullptr, "FDD image: the data of sector C0 H0 R7 and the data of sector C0 H0 R5 overlap"},
    {"fdd header cut", [](const Scratch& s) {
         Made m = floppy_in(s, fdd);
         // Leaves 4096 bytes, which is less than the header and its sector table take.
         return cut(m, fs::file_size(m.file) - 0x1000);
     },
     nullptr, "FDD image: header truncated"},
    {"dcp 2HD", [](const Scratch& s) { return floppy_in(s, dcp); }, "DCP", "", 1024, true},
    {"dcp 2HC", [](const Scratch& s) { return floppy_of(s, {80, 2, 15}, 512, dcp); }, "DCP", "", 512, true},
    {"dcp 1.44 MB", [](const Scratch& s) { return floppy_of(s, {80, 2, 18}, 512, dcp); }, "DCP", "", 512, true},
    {"dcp 2DD of 8 sectors", [](const Scratch& s) { return floppy_of(s, {80, 2, 8}, 512, dcp); }, "DCP", "", 512, true},
    {"dcp 2DD of 9 sectors", [](const Scratch& s) { return floppy_of(s, {80, 2, 9}, 512, dcp); }, "DCP", "", 512, true},
    {"dcp 2HD of 9 sectors", [](const Scratch& s) { return floppy_of(s, {80, 2, 9}, 1024, dcp); }, "DCP", "", 1024,
     true},
    {"dcp with tracks not stored", dcp_with_gaps, "DCP", "", 1024, true},
    {"dcp whose track map is wrong but every track is there", [](const Scratch& s) {
         Made m = floppy_in(s, dcp);
         // The map has one byte a track after the first byte of the file, so this marks track 40
         // as absent while its data stay in place. The offsets are returned unchanged: the file's
         // full length must win over the map.
         write_at(m.file, 1 + 40, {0});
         return m;
     },
     "DCP", "", 1024, true},
    {"dcp of a size its map does not give", [](const Scratch& s) { return cut(floppy_in(s, dcp), 1024); }, nullptr,
     "not a disk image of a known format"},
    {"dip", [](const Scratch& s) { return floppy_in(s, dip); }, "DIP", "", 1024, true},
    {"raw 2DD 640 KB", [](const Scratch& s) { return raw(s, 1280, 512); }, "raw", "", 512, true},
    {"raw 2DD 720 KB", [](const Scratch& s) { return raw(s, 1440, 512); }, "raw", "", 512, true},
    {"hdi with a second disk", [](const Scratch& s) { return hd_in(s, false); }, nullptr, "HDI image holds one disk",
     0, false, 2},
    {"unknown", [](const Scratch& s) { return raw(s, 100, 300 + 212); }, nullptr, "not a disk image of a known format"},
    {"empty", [](const Scratch& s) { return raw(s, 0, 512); }, nullptr, "not a disk image of a known format"},
};

// For each row the image is opened and, if it should be accepted, read sector by sector against
// the maker's offsets, then written across a sector boundary, then read and written again within
// one operation. The order matters: each stage compares with the file as the stage before left it.
TEST(DiskFormats, EachFormatIsFoundByItsContentsWithEverySectorInPlace) {
    for (const FormatCase& c : CASES) {
        SCOPED_TRACE(c.name);
        Scratch s;
        const Made made = c.make(s);
        // The name never decides: every image is called the same.
        const std::string path = s.path("disk.img");
        // Only the name changes, so the offsets in `made` remain valid, but `made.file` no longer
        // exists and `path` must be used from here on.
        fs::rename(made.file, path);
        std::string error;
        // Has to exist before the image is opened, as the accesses of the probes are what it is to
        // record.
        AccessLog probing;
        std::optional<pc98::disk::SectorDevice> device = pc98::disk::open_image(path, c.disk, error);
        // The probes share one read of the file's first bytes, and no byte is read twice.
        EXPECT_EQ(probing.count(DeviceAccess::head), 1u);
        EXPECT_EQ(overlapping_reads(probing.accesses), "");
        if (!c.format) {
            EXPECT_FALSE(device);
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
            // An error is shown as one line, so a line break in it counts as a failure even when
            // the text is right.
            EXPECT_EQ(error.find('\n'), std::string::npos);
            continue;
        }
        // A failed ASSERT leaves the whole test function, so the rows after this one are not
        // tried; a failed EXPECT lets them go on.
        ASSERT_TRUE(device) << error;
        const pc98::disk::Layout& layout = device->layout;
        EXPECT_EQ(layout.format, c.format);
        EXPECT_EQ(layout.floppy, c.floppy);
        ASSERT_EQ(layout.sector_size, c.sector_size);
        // Must hold before the loops below, which index the offsets by the device's sector
        // numbers.
        ASSERT_EQ(layout.sector_count, made.sector_offsets.size());
        EXPECT_TRUE(device->writable);

        // The image before any write, used both to check what is read and as the base of the
        // expected result.
        const Bytes before = read_file(path);
        for (uint64_t n = 0; n < layout.sector_count; ++n) {
            Bytes sector(c.sector_size);
            // The device is addressed by byte position on the plain disk; finding the place in the
            // file is the adapter's work and is what this loop checks.
            const bool read = pc98::disk::device_read(*device, n * c.sector_size, sector.data(), sector.size());
            const uint64_t at = made.sector_offsets[n];
            // A sector the image lacks fails, one it names by a fill byte reads as that.
            if (at == pc98::disk::NO_SECTOR && !layout.filled.count(n)) {
                ASSERT_FALSE(read) << n;
                continue;
            }
            ASSERT_TRUE(read) << n;
            // The stamp shows that the right sector was found by its ID and not just by its order.
            // A sector given by its fill byte is checked here too: of a stamped disk only sector 0
            // can be one, and its zeros read as number 0.
            ASSERT_EQ(pc98::disk::le32(sector.data()), n);
            if (at != pc98::disk::NO_SECTOR) {
                // Compares with the file itself at the expected offset, so the whole sector is
                // checked and not just its number.
                ASSERT_EQ(Bytes(before.begin() + at, before.begin() + at + c.sector_size), sector);
            }
        }
        // A write that spans two sectors changes those bytes of the file and no other.
        const uint64_t last = layout.sector_count - 1;
        // One sector of bytes, placed half a sector early, so it covers the second half of the
        // last sector but one and the first half of the last. On the 2HD floppy that is byte 1231
        // × 1024 − 512 = 1260032. The end of the disk is also clear of track 0, where the fixture
        // puts an NFD retry copy that would take the write as well.
        const Bytes patch = random_bytes(c.sector_size, 5);
        const uint64_t at = last * c.sector_size - c.sector_size / 2;
        ASSERT_TRUE(pc98::disk::device_write(*device, at, patch.data(), patch.size()));
        Bytes expected = before;
        // The two halves go to separate offsets because neighbours on the disk need not be
        // neighbours in the file: in an interleaved track records 7 and 8 have others between
        // them.
        std::copy(patch.begin(), patch.begin() + c.sector_size / 2, expected.begin() + made.sector_offsets[last - 1] + c.sector_size / 2);
        std::copy(patch.begin() + c.sector_size / 2, patch.end(), expected.begin() + made.sector_offsets[last]);
        EXPECT_EQ(test::byte_difference(read_file(path), expected), "");
        // Nothing past the disk's last sector is read or written.
        uint8_t byte = 0;
        EXPECT_FALSE(pc98::disk::device_read(*device, (last + 1) * c.sector_size, &byte, 1));
        // Two bytes, the first of them the disk's last valid one. The write must be refused as a
        // whole, and the comparison after it shows that the valid byte was not written either.
        EXPECT_FALSE(pc98::disk::device_write(*device, (last + 1) * c.sector_size - 1, patch.data(), 2));
        EXPECT_EQ(test::byte_difference(read_file(path), expected), "");

        // Within an operation the two sectors come from the file in one read, and the
        // operation's copies then follow a write of part of each.
        const pc98::disk::DeviceOperation operation(*device);
        AccessLog log;
        Bytes two(2 * c.sector_size);
        // Both sectors are asked for at once, from the start of the last but one, so that the load
        // count can show that one access brought them in.
        ASSERT_TRUE(pc98::disk::device_read(*device, (last - 1) * c.sector_size, two.data(), two.size()));
        EXPECT_EQ(log.count(DeviceAccess::load), 1u);
        const Bytes other = random_bytes(c.sector_size, 6);
        ASSERT_TRUE(pc98::disk::device_write(*device, at, other.data(), other.size()));
        // `at` is half a sector into this buffer, so the same shift gives what the two sectors
        // should now hold.
        std::copy(other.begin(), other.end(), two.begin() + c.sector_size / 2);
        Bytes again(two.size());
        ASSERT_TRUE(pc98::disk::device_read(*device, (last - 1) * c.sector_size, again.data(), again.size()));
        // Still the one load from before: the second read was answered from the operation's
        // copies, and the comparison shows that these had taken in the write.
        EXPECT_EQ(log.count(DeviceAccess::load), 1u);
        EXPECT_EQ(test::byte_difference(again, two), "");
        const Bytes file = read_file(path);
        // The file is read while the operation is still open, so this shows that writes are not
        // held back until it ends.
        EXPECT_EQ(Bytes(file.begin() + made.sector_offsets[last], file.begin() + made.sector_offsets[last] + c.sector_size),
                  Bytes(two.begin() + c.sector_size, two.end()));
    }
}

// THD and VHD files as emulators create them: the header and what was written so far.
TEST(DiskFormats, GrowingImagesReadZerosPastTheirEndAndGrowWhenWrittenThere) {
    struct Growing {
        const char* name;
        const char* format;
        uint32_t size;
        Geometry geometry;
        std::function<Wrapped(const std::string&, const std::string&)> wrap;
    };
    // The size and geometry of a row must match those fixed inside its lambda, since the wrapper
    // is called with the two paths alone.
    const Growing cases[] = {
        {"thd", "THD", 256, SMALL_THD, [](const std::string& d, const std::string& o) { return wrap_thd(d, o); }},
        {"vhd", "VHD", 512, SMALL_HD,
         [](const std::string& d, const std::string& o) { return wrap_vhd(d, o, 512, SMALL_HD); }},
        {"vhd of 256-byte sectors", "VHD", 256, SMALL_HD,
         [](const std::string& d, const std::string& o) { return wrap_vhd(d, o, 256, SMALL_HD); }},
    };
    for (const Growing& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch s;
        // Only the first sectors were ever written: the rest of the disk is zero.
        constexpr uint64_t STORED = 3;
        const uint64_t sectors = count(c.geometry);
        // Three sectors filled with 1, 8 and 15. The salt keeps sector 0 from being all zeros, so
        // what was stored differs from what is missing.
        stamped_disk(s.path("plain"), STORED, c.size, 1);
        // Lengthening a file fills it with zeros, which gives the rest of the disk. The wrapper
        // needs the plain disk at full length; the cut comes afterwards, on the image.
        fs::resize_file(s.path("plain"), sectors * c.size);
        const Wrapped w = c.wrap(s.path("plain"), s.path("disk.img"));
        trim_to_data(w, c.size);
        // Sectors follow the header without gaps, so the offset of sector 0 is the header's
        // length.
        const uint64_t header = w.sector_offsets.front();
        ASSERT_EQ(fs::file_size(w.file), header + STORED * c.size);
        const Bytes before = read_file(w.file);

        std::string error;
        auto device = pc98::disk::open_image(w.file, 1, error);
        ASSERT_TRUE(device) << error;
        EXPECT_EQ(device->layout.format, c.format);
        ASSERT_EQ(device->layout.sector_count, sectors);
        Bytes sector(c.size);
        ASSERT_TRUE(pc98::disk::device_read(*device, 2 * c.size, sector.data(), c.size));
        EXPECT_EQ(pc98::disk::le32(sector.data()), 2u);
        // A read across the file's end: the stored half, then zeros.
        ASSERT_TRUE(pc98::disk::device_read(*device, STORED * c.size - c.size / 2, sector.data(), c.size));
        EXPECT_EQ(Bytes(sector.begin(), sector.begin() + c.size / 2),
                  Bytes(before.end() - c.size / 2, before.end()));
        EXPECT_EQ(Bytes(sector.begin() + c.size / 2, sector.end()), Bytes(c.size / 2, 0));
        ASSERT_TRUE(pc98::disk::device_read(*device, (sectors - 1) * c.size, sector.data(), c.size));
        EXPECT_EQ(sector, Bytes(c.size, 0));
        // Reading past the end must not lengthen the file; only writes may do that.
        EXPECT_EQ(read_file(w.file), before);
        // A write far past the end extends the file to it, zeros between.
        const Bytes patch = random_bytes(c.size, 3);
        // The last sector but one, so that one sector is still missing after this write and the
        // next can grow the file once more.
        const uint64_t at = (sectors - 2) * c.size;
        ASSERT_TRUE(pc98::disk::device_write(*device, at, patch.data(), patch.size()));
        Bytes expected = before;
        // The resize stands for the gap between the old end and the write, which must read as
        // zeros in the file itself and not only through the device.
        expected.resize(header + at, 0);
        expected.insert(expected.end(), patch.begin(), patch.end());
        EXPECT_EQ(test::byte_difference(read_file(w.file), expected), "");
        // A few bytes into the last sector, and a write anywhere into a file that ends
        // inside a sector (as older writers left them): the file ends on a sector's end.
        const uint64_t whole = header + sectors * c.size;
        // The 22 bytes end at byte 27 of the last sector, yet the file must reach the end of that
        // sector and so the full length of the disk.
        ASSERT_TRUE(pc98::disk::device_write(*device, (sectors - 1) * c.size + 5, patch.data(), 22));
        EXPECT_EQ(fs::file_size(w.file), whole);
        fs::resize_file(w.file, whole - 100);
        // The write is at the start of the disk, far from the torn end, and its one byte needs no
        // growth by itself. The file must be filled up to a whole sector all the same.
        ASSERT_TRUE(pc98::disk::device_write(*device, 0, patch.data(), 1));
        EXPECT_EQ(fs::file_size(w.file), whole);
        // Puts the file back to ending right after the sector written at `at`, so that the last
        // two checks again work on an image shorter than its disk.
        fs::resize_file(w.file, header + at + c.size);
        // Still nothing past the disk's last sector.
        EXPECT_FALSE(pc98::disk::device_write(*device, sectors * c.size - 1, patch.data(), 2));
        device.reset();
        // A new device knows only what is in the file, so this shows that the grown image is still
        // recognised and keeps what was written.
        auto again = pc98::disk::open_image(w.file, 1, error);
        ASSERT_TRUE(again) << error;
        ASSERT_TRUE(pc98::disk::device_read(*again, at, sector.data(), c.size));
        EXPECT_EQ(sector, patch);
    }
}

// What MAME's floptool reads out of each image that the writers make of a disk of files
// is that disk, byte for byte: the fixtures are the formats, not what zkedit expects.
TEST(DiskFormats, FloptoolReadsTheFixturesAsTheirSourceDisk) {
    struct Form {
        const char* name;
        const char* floptool;
        Geometry geometry;
        uint32_t sector_size;
        Wrapped (*wrap)(const std::string&, const std::string&, uint32_t, Geometry);
    };
    const Form forms[] = {
        {"FDI", "pc98_fdi", FLOPPY_2HD, 1024, hdi},
        {"D88", "d88", FLOPPY_2HD, 1024, d88},
        {"NFD r0", "nfd", FLOPPY_2HD, 1024, wrap_nfd0},
        {"NFD r1", "nfd", FLOPPY_2HD, 1024, nfd1},
        {"NFD r1 2HC", "nfd", {80, 2, 15}, 512, nfd1},
        {"FDD", "fdd", FLOPPY_2HD, 1024, fdd},
        {"DCP 2HD", "dcx", FLOPPY_2HD, 1024, dcp},
        {"DCP 2HC", "dcx", {80, 2, 15}, 512, dcp},
        {"DIP", "dip", FLOPPY_2HD, 1024, dip},
    };
    for (const Form& f : forms) {
        SCOPED_TRACE(f.name);
        Scratch s;
        const uint32_t sectors = static_cast<uint32_t>(count(f.geometry));
        // The plain file must have its full length before mkfs, which works inside an existing
        // file.
        make_sparse(s.path("plain"), uint64_t{sectors} * f.sector_size);
        mkfs(s.path("plain"), 0, f.sector_size, sectors, "-F 12 -s 1");
        mmd(s.path("plain"), 0, "/GAMES");
        // 2326 bytes take three sectors of 1024 or five of 512, with the last one partly filled.
        // Random bytes make a swapped or missing sector show in the comparison.
        mput(s.path("plain"), 0, "/GAMES/SAVE0.ZKN", random_bytes(2326, 3));
        f.wrap(s.path("plain"), s.path("image"), f.sector_size, f.geometry);
        // The result is empty on success and floptool's own words otherwise, so a failure prints
        // the reason. ASSERT, because the file compared next exists only if this worked.
        ASSERT_EQ(floptool_raw(s.path("image"), f.floptool, s.path("back")), "");
        EXPECT_EQ(test::byte_difference(read_file(s.path("back")), read_file(s.path("plain"))), "");
    }
    // floptool has no raw PC-98 layout of 9 sectors of 1024 bytes to write these out to:
    // it is asked only which format each is (by its structure and size).
    const Form nine[] = {
        {"DCP 2HD of 9 sectors", "dcx", {80, 2, 9}, 1024, dcp},
        {"D88 2HD of 9 sectors", "d88", {77, 2, 9}, 1024, d88},
        {"FDI 2HD of 9 sectors", "pc98_fdi", {77, 2, 9}, 1024, hdi},
    };
    for (const Form& f : nine) {
        SCOPED_TRACE(f.name);
        Scratch s;
        // A stamped disk will do here, without a file system, as only the container is looked at.
        stamped_disk(s.path("plain"), count(f.geometry), f.sector_size);
        f.wrap(s.path("plain"), s.path("image"), f.sector_size, f.geometry);
        const std::string said = run("floptool identify '" + s.path("image") + "'");
        // Looks for a line with a plus, four more marks that are each a plus or a dot, and then
        // the format's name, for instance "+.+++ - dcx ". The space after the name keeps a longer
        // name that begins the same way from matching.
        EXPECT_TRUE(std::regex_search(said, std::regex(std::string("\\+[.+]{4} - ") + f.floptool + " "))) << said;
    }
}

// A sector stored with retry copies (NFD) is written in every copy; a sector an FDD
// image names only by its fill byte is stored at the file's end when written, and
// floptool reads the disk with it.
TEST(DiskFormats, RetryCopiesAndFilledSectorsTakeTheWrite) {
    {
        SCOPED_TRACE("NFD retry copy");
        Scratch s;
        stamped_disk(s.path("plain"), count(FLOPPY_2HD), 1024);
        const Wrapped w = wrap_nfd1(s.path("plain"), s.path("image"), 1024, FLOPPY_2HD, true);
        std::string error;
        auto device = pc98::disk::open_image(w.file, 1, error);
        ASSERT_TRUE(device) << error;
        ASSERT_EQ(device->layout.retry_copies.size(), 1u);
        // The map's key is the sector's number on the disk, so the test does not have to know
        // which sector the fixture chose to repeat.
        const uint64_t sector = device->layout.retry_copies.begin()->first;
        const uint64_t at = w.sector_offsets[sector];
        const Bytes patch = random_bytes(1024, 8);
        ASSERT_TRUE(pc98::disk::device_write(*device, sector * 1024, patch.data(), patch.size()));
        EXPECT_EQ(read_at(w.file, at, 1024), patch);
        // The fixture stores the copy right behind the first one, 1024 bytes on. One write to the
        // device must reach both.
        EXPECT_EQ(read_at(w.file, at + 1024, 1024), patch);
    }
    {
        SCOPED_TRACE("FDD fill byte");
        Scratch s;
        make_sparse(s.path("plain"), count(FLOPPY_2HD) * 1024);
        // The options give a file system of one sector a cluster on all 1232 sectors, with nothing
        // put into it, so most of the disk stays zero and is left out of the image.
        mkfs(s.path("plain"), 0, 1024, 1232, "-F 12 -s 1 -r 192");
        const Wrapped w = wrap_fdd(s.path("plain"), s.path("image"), 1024, FLOPPY_2HD);
        const uint64_t size = fs::file_size(w.file);
        std::string error;
        auto device = pc98::disk::open_image(w.file, 1, error);
        ASSERT_TRUE(device) << error;
        constexpr uint64_t SECTOR = 600;   // a free cluster: zeros, not stored
        // Both conditions are checked first, since the rest means something only if the sector is
        // not stored yet and is known by its fill byte.
        ASSERT_EQ(w.sector_offsets[SECTOR], pc98::disk::NO_SECTOR);
        ASSERT_TRUE(device->layout.filled.count(SECTOR));
        const Bytes patch = random_bytes(100, 9);
        ASSERT_TRUE(pc98::disk::device_write(*device, SECTOR * 1024 + 10, patch.data(), patch.size()));
        // The 100 bytes sit on a sector of the fill byte, zero here, so positions 0 to 9 and 110
        // to 1023 must be zeros.
        Bytes expected(1024, 0);
        std::copy(patch.begin(), patch.end(), expected.begin() + 10);
        Bytes back(1024);
        ASSERT_TRUE(pc98::disk::device_read(*device, SECTOR * 1024, back.data(), back.size()));
        EXPECT_EQ(back, expected);
        // A whole sector is added even though only 100 bytes were written, since the format's
        // table can point only to complete sector data.
        EXPECT_EQ(fs::file_size(w.file), size + 1024);
        EXPECT_EQ(read_at(w.file, size, 1024), expected);
        // A second write goes to the stored sector, and floptool sees both.
        ASSERT_TRUE(pc98::disk::device_write(*device, SECTOR * 1024, patch.data(), 1));
        // The size is the same as after the first write: the sector now has a place and must not
        // be appended again.
        EXPECT_EQ(fs::file_size(w.file), size + 1024);
        expected[0] = patch[0];
        // Brings the plain disk up to both writes, so that floptool's reading of the image can be
        // compared with it as a whole.
        write_at(s.path("plain"), SECTOR * 1024, expected);
        ASSERT_EQ(floptool_raw(w.file, "fdd", s.path("back")), "");
        EXPECT_EQ(test::byte_difference(read_file(s.path("back")), read_file(s.path("plain"))), "");
        // Opened again, the sector is found where it was stored.
        device.reset();
        device = pc98::disk::open_image(w.file, 1, error);
        ASSERT_TRUE(device) << error;
        // The old file size is where the appended sector begins, and finding it there after
        // reopening shows that the sector table in the file was updated, not only the device's
        // layout in memory.
        EXPECT_EQ(device->layout.sector_offsets[SECTOR], size);
    }
}

// Formats that are recognised only to be refused say which they are.
TEST(DiskFormats, FormatsNotReadAreNamed) {
    struct Refused {
        const char* name;
        std::function<void(const Scratch&, const std::string&)> make;
        const char* error;
    };
    // Gives back a maker that writes these bytes followed by zeros up to 4096. The bytes are
    // captured by value because the maker is called later, from the loop, when the argument is
    // gone.
    const auto header = [](Bytes bytes) {
        return [bytes](const Scratch&, const std::string& out) {
            Bytes file = bytes;
            file.resize(4096, 0);
            write_file(out, file);
        };
    };
    // The source disk for the outside tools; it returns the path so that it can be put straight
    // into the command line.
    const auto plain = [](const Scratch& s) {
        stamped_disk(s.path("plain"), count(FLOPPY_2HD), 1024);
        return s.path("plain");
    };
    const Refused cases[] = {
        {"CHD by chdman", [&](const Scratch& s, const std::string& out) {
             // Only the standard output is thrown away, so what run returns is the error output,
             // and any text there fails the case.
             EXPECT_EQ(run("chdman createhd -c none -i '" + plain(s) + "' -o '" + out + "' >/dev/null"), "");
         }, "is a MAME CHD disk image, which zkedit does not read"},
        {"MFI by floptool", [&](const Scratch& s, const std::string& out) {
             EXPECT_EQ(run("floptool flopconvert pc98 mfi '" + plain(s) + "' '" + out + "'"), "");
         }, "is a MAME MFI disk image, which zkedit does not read"},
        {"HFE", header(text("HXCPICFE")), "is an HxC HFE disk image, which zkedit does not read"},
        {"HFE v3", header(text("HXCHFEV3")), "is an HxC HFE disk image, which zkedit does not read"},
        {"IMD", header(text("IMD 1.18: 20/12/2026 12:00:00\r\nZK\x1a")),
         "is an ImageDisk (IMD) disk image, which zkedit does not read"},
        {"TD0", header({'T', 'D', 0, 0x2A, 21, 0, 1, 0, 0, 2}), "is a TeleDisk (TD0) disk image, which zkedit does not read"},
        {"TD0 compressed", header({'t', 'd', 0, 0x2A, 21, 0, 1, 0, 0, 2}),
         "is a TeleDisk (TD0) disk image, which zkedit does not read"},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch s;
        const std::string image = s.path("disk.img");
        c.make(s, image);
        const Bytes before = read_file(image);
        // A tool that produced nothing would otherwise leave the refusal untested.
        ASSERT_FALSE(before.empty());
        std::string error;
        EXPECT_FALSE(pc98::disk::open_image(image, 1, error));
        // Compared whole and not in part, so the text has to name the format and may hold nothing
        // else, such as the path.
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(read_file(image), before);
    }
}

TEST(DiskFormats, ReadOnlyImagesOpenButTakeNoWrites) {
    struct ReadOnly {
        const char* name;
        std::function<Made(const Scratch&)> make;
        // Whether to take the write permission from the file; the other rows carry the protection
        // inside the image.
        bool chmod;
    };
    const ReadOnly cases[] = {
        {"file without write permission", [](const Scratch& s) { return hd_in(s, false); }, true},
        {"D88 write-protect flag", [](const Scratch& s) {
             stamped_disk(s.path("plain"), count(FLOPPY_2HD), 1024);
             // The offsets are left empty because this test reads and writes by disk position
             // only.
             return Made{wrap_d88(s.path("plain"), s.path("image"), 1024, FLOPPY_2HD, true).file, {}};
         }, false},
        {"NFD write-protect flag", [](const Scratch& s) { return patched(floppy_in(s, nfd1), 0x114, {1}); }, false},
        {"FDD write-protect field", [](const Scratch& s) { return patched(floppy_in(s, fdd), 0x88, {1, 0}); }, false},
    };
    for (const ReadOnly& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch s;
        const Made m = c.make(s);
        // Must come before open_image, since `writable` is settled when the device is opened.
        if (c.chmod) fs::permissions(m.file, fs::perms::owner_read | fs::perms::group_read);
        const Bytes before = read_file(m.file);
        std::string error;
        auto device = pc98::disk::open_image(m.file, 1, error);
        ASSERT_TRUE(device) << error;
        EXPECT_FALSE(device->writable);
        uint8_t sector[512] = {};
        // 512 bytes are a whole sector of the hard disk and half a sector of the floppies, so one
        // buffer serves all the rows.
        EXPECT_TRUE(pc98::disk::device_read(*device, 0, sector, sizeof sector));
        EXPECT_FALSE(pc98::disk::device_write(*device, 0, sector, sizeof sector));
        EXPECT_EQ(read_file(m.file), before);
    }
}

TEST(DiskPartitions, EntriesAreDecodedAndTheBootSectorIsFoundUnderAWrongGeometry) {
    Scratch s;
    // A disk laid out for 8 heads of 17 sectors: partition 1 at cylinder 1 (sector 136),
    // partition 2 at cylinder 20; an entry for another system between them.
    const std::string plain = s.path("plain");
    // A cylinder is 8 × 17 = 136 sectors, and the 40 of them make 5440 sectors.
    constexpr Geometry LAID_OUT{40, 8, 17};
    make_sparse(plain, count(LAID_OUT) * 512);
    write_partition(plain, 512, 0, {0xA0, 0x81, 1, 0, 0, 19, "MS-DOS 6.20"});
    write_partition(plain, 512, 1, {0x14, 0x81, 19, 0, 0, 19, "OTHER"});
    write_partition(plain, 512, 2, {0x20, 0x11, 20, 0, 0, 39, "DATA"});
    // Partition 1 runs from cylinder 1 to 19, which is 19 × 136 = 2584 sectors of 512 bytes. The
    // file system counts in logical sectors of 2048, four disk sectors each, hence the division:
    // 646 of them.
    mkfs(plain, 136 * 512, 2048, 19 * 136 / 4, "-F 12 -s 1");
    // Cylinder 20 begins at sector 2720, byte 1392640, and the partition's 20 cylinders fill the
    // rest of the disk. Its logical sectors are as large as the disk's, so both sizes of boot
    // sector are covered.
    mkfs(plain, 20 * 136 * 512, 512, 20 * 136, "-F 12 -s 2");

    struct Try {
        const char* name;
        Geometry header;
    };
    // The wrong geometry gives 10 × 16 × 34 = 5440 sectors as well, so the header agrees with the
    // file's size and the image opens. Its cylinder is 544 sectors, though: cylinder 1 taken by
    // the header would be sector 544 instead of 136.
    for (const Try t : {Try{"right geometry", LAID_OUT}, Try{"wrong geometry", Geometry{10, 16, 34}}}) {
        SCOPED_TRACE(t.name);
        wrap_hdi(plain, s.path("image"), 512, t.header);
        std::string error;
        auto device = pc98::disk::open_image(s.path("image"), 1, error);
        ASSERT_TRUE(device) << error;
        const auto entries = pc98::disk::read_partition_table(*device);
        ASSERT_EQ(entries.size(), 3u);
        // Numbers count from 1 by place in the table, so index 2 is number 3 and the entry of the
        // other system keeps number 2.
        EXPECT_EQ(entries[0].number, 1u);
        EXPECT_EQ(entries[0].name, "MS-DOS 6.20");
        EXPECT_TRUE(entries[0].is_fat());
        EXPECT_FALSE(entries[1].is_fat());
        EXPECT_EQ(entries[2].number, 3u);
        EXPECT_TRUE(entries[2].is_fat());
        const Geometry g = pc98::disk::partition_geometry(*device, entries);
        // Only the product is checked: it turns a cylinder into a sector, and both headers must
        // lead to 136, the value that the disk was laid out with.
        EXPECT_EQ(g.heads * g.sectors, 136u);
        EXPECT_EQ(pc98::disk::partition_boot_offset(*device, entries[0], g), std::optional<uint64_t>(136 * 512));
        EXPECT_EQ(pc98::disk::partition_boot_offset(*device, entries[2], g), std::optional<uint64_t>(20 * 136 * 512));
        // An entry that is not FAT has no boot sector to look for, even though its cylinder lies
        // on the disk.
        EXPECT_EQ(pc98::disk::partition_boot_offset(*device, entries[1], g), std::nullopt);
    }
}

}  // namespace
