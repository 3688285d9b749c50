// Image formats recognised by their contents: each adapter finds every sector where its
// format keeps it (sector IDs looked up, not assumed in order), writes reach only the
// sector written, and damaged headers are one-line errors.
#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "disk_fixture.h"
#include "platform/disk/device.h"
#include "platform/disk/partition.h"

namespace {

namespace fs = std::filesystem;
using namespace disktest;
using pc98::disk::Geometry;

constexpr Geometry FLOPPY_2HD{77, 2, 8};
constexpr Geometry SMALL_HD{10, 8, 17};
constexpr Geometry SMALL_THD{4, 8, 33};

// A plain disk whose every sector says its own number.
void stamped_disk(const std::string& path, uint64_t sectors, uint32_t size, uint8_t salt = 0) {
    Bytes bytes(sectors * size);
    for (uint64_t n = 0; n < sectors; ++n) {
        std::fill(&bytes[n * size], &bytes[(n + 1) * size], static_cast<uint8_t>(n * 7 + salt));
        pc98::disk::put_le32(&bytes[n * size], static_cast<uint32_t>(n));
    }
    write_file(path, bytes);
}

uint64_t count(Geometry g) { return uint64_t{g.cylinders} * g.heads * g.sectors; }

struct Made {
    std::string file;
    std::vector<uint64_t> sector_offsets;   // empty for the damaged ones
};

struct Case {
    const char* name;
    std::function<Made(const Scratch&)> make;
    const char* format;   // expected format, or nullptr when an error is expected
    const char* error;    // a part of the expected error
    uint32_t sector_size;
    bool floppy;
    uint32_t disk = 1;
};

Made floppy_in(const Scratch& s, Wrapped (*wrap)(const std::string&, const std::string&, uint32_t, Geometry)) {
    stamped_disk(s.path("plain"), count(FLOPPY_2HD), 1024);
    const Wrapped w = wrap(s.path("plain"), s.path("image"), 1024, FLOPPY_2HD);
    return {w.file, w.sector_offsets};
}

Wrapped d88(const std::string& d, const std::string& o, uint32_t n, Geometry g) { return wrap_d88(d, o, n, g); }
Wrapped hdi(const std::string& d, const std::string& o, uint32_t n, Geometry g) { return wrap_hdi(d, o, n, g); }

Made hd_in(const Scratch& s, bool nhd) {
    stamped_disk(s.path("plain"), count(SMALL_HD), 512);
    const Wrapped w = nhd ? wrap_nhd(s.path("plain"), s.path("image"), 512, SMALL_HD)
                          : wrap_hdi(s.path("plain"), s.path("image"), 512, SMALL_HD);
    return {w.file, w.sector_offsets};
}

// A hard disk of the sector size in a VHD or SLH file.
Made linear_in(const Scratch& s, bool vhd, uint32_t size) {
    stamped_disk(s.path("plain"), count(SMALL_HD), size);
    const Wrapped w = vhd ? wrap_vhd(s.path("plain"), s.path("image"), size, SMALL_HD)
                          : wrap_slh(s.path("plain"), s.path("image"), size, SMALL_HD);
    return {w.file, w.sector_offsets};
}

Made thd_in(const Scratch& s) {
    stamped_disk(s.path("plain"), count(SMALL_THD), 256);
    const Wrapped w = wrap_thd(s.path("plain"), s.path("image"));
    return {w.file, w.sector_offsets};
}

Made damaged(Made m, uint64_t offset, Bytes bytes) {
    write_at(m.file, offset, bytes);
    return {m.file, {}};
}

// A header field changed that the format does not read: the sectors stay where they were.
Made patched(Made m, uint64_t offset, Bytes bytes) {
    write_at(m.file, offset, bytes);
    return m;
}

Made cut(Made m, uint64_t bytes) {
    fs::resize_file(m.file, fs::file_size(m.file) - bytes);
    return {m.file, {}};
}

Bytes le32(uint32_t v) {
    Bytes b(4);
    pc98::disk::put_le32(b.data(), v);
    return b;
}

Made raw(const Scratch& s, uint64_t sectors, uint32_t size) {
    stamped_disk(s.path("image"), sectors, size);
    std::vector<uint64_t> offsets;
    for (uint64_t n = 0; n < sectors; ++n) offsets.push_back(n * size);
    return {s.path("image"), offsets};
}

Made raw_hd(const Scratch& s) {
    Made m = raw(s, count(SMALL_HD), 512);
    write_partition(m.file, 512, 1, {});   // entry 0 keeps the sector's stamp
    return m;
}

// Two D88 disks in one file; the second's sectors are read.
Made two_d88(const Scratch& s) {
    stamped_disk(s.path("plain"), count(FLOPPY_2HD), 1024);
    wrap_d88(s.path("plain"), s.path("first"), 1024, FLOPPY_2HD);
    Wrapped second = wrap_d88(s.path("plain"), s.path("second"), 1024, FLOPPY_2HD);
    Bytes both = read_file(s.path("first"));
    const uint64_t first_size = both.size();
    const Bytes tail = read_file(second.file);
    both.insert(both.end(), tail.begin(), tail.end());
    write_file(s.path("image"), both);
    for (uint64_t& at : second.sector_offsets) at += first_size;
    return {s.path("image"), second.sector_offsets};
}

const Case CASES[] = {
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
         return cut(m, fs::file_size(m.file) - 100);
     },
     nullptr, "NHD header truncated"},
    {"thd", [](const Scratch& s) { return thd_in(s); }, "THD", "", 256, false},
    {"vhd", [](const Scratch& s) { return linear_in(s, true, 512); }, "VHD", "", 512, false},
    {"vhd of 256-byte sectors", [](const Scratch& s) { return linear_in(s, true, 256); }, "VHD", "", 256, false},
    {"vhd comment and size in MB ignored", [](const Scratch& s) {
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
    {"raw 1.44 MB", [](const Scratch& s) { return raw(s, 2880, 512); }, "raw", "", 512, true},
    {"raw 1.2 MB", [](const Scratch& s) { return raw(s, 2400, 512); }, "raw", "", 512, true},
    {"raw hard disk", raw_hd, "raw", "", 512, false},
    {"d88", [](const Scratch& s) { return floppy_in(s, d88); }, "D88", "", 1024, true},
    {"d88 truncated", [](const Scratch& s) { return cut(floppy_in(s, d88), 3000); }, nullptr, "D88 image truncated"},
    {"d88 lying track offset", [](const Scratch& s) { return damaged(floppy_in(s, d88), 0x24, le32(0x7FFFFFF0)); },
     nullptr, "D88 image: track 1 runs past"},
    {"d88 second disk", two_d88, "D88", "", 1024, true, 2},
    {"d88 missing disk", [](const Scratch& s) { return cut(floppy_in(s, d88), 0); }, nullptr, "D88 file holds 1 disk",
     0, false, 2},
    {"nfd r0", [](const Scratch& s) { return floppy_in(s, wrap_nfd0); }, "NFD", "", 1024, true},
    {"nfd r0 truncated", [](const Scratch& s) { return cut(floppy_in(s, wrap_nfd0), 1); }, nullptr,
     "NFD image: truncated sector data"},
    {"nfd r1", [](const Scratch& s) { return floppy_in(s, wrap_nfd1); }, "NFD", "", 1024, true},
    {"nfd r1 truncated", [](const Scratch& s) { return cut(floppy_in(s, wrap_nfd1), 1); }, nullptr,
     "NFD image: track 153 truncated"},
    {"nfd r1 lying heads", [](const Scratch& s) { return damaged(floppy_in(s, wrap_nfd1), 0x115, {3}); }, nullptr,
     "NFD image: impossible head count 3"},
    {"nfd unknown revision", [](const Scratch& s) { return damaged(floppy_in(s, wrap_nfd1), 13, {'2'}); }, nullptr,
     "NFD image: unknown revision R2"},
    {"hdi with a second disk", [](const Scratch& s) { return hd_in(s, false); }, nullptr, "HDI image holds one disk",
     0, false, 2},
    {"unknown", [](const Scratch& s) { return raw(s, 100, 300 + 212); }, nullptr, "not a disk image of a known format"},
    {"empty", [](const Scratch& s) { return raw(s, 0, 512); }, nullptr, "not a disk image of a known format"},
};

TEST(DiskFormats, EachFormatIsFoundByItsContentsWithEverySectorInPlace) {
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        Scratch s;
        const Made made = c.make(s);
        // The name never decides: every image is called the same.
        const std::string path = s.path("disk.img");
        fs::rename(made.file, path);
        std::string error;
        std::optional<pc98::disk::SectorDevice> device = pc98::disk::open_image(path, c.disk, error);
        if (!c.format) {
            EXPECT_FALSE(device);
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
            EXPECT_EQ(error.find('\n'), std::string::npos);
            continue;
        }
        ASSERT_TRUE(device) << error;
        const pc98::disk::Layout& layout = device->layout;
        EXPECT_EQ(layout.format, c.format);
        EXPECT_EQ(layout.floppy, c.floppy);
        ASSERT_EQ(layout.sector_size, c.sector_size);
        ASSERT_EQ(layout.sector_count, made.sector_offsets.size());
        EXPECT_TRUE(device->writable);

        const Bytes before = read_file(path);
        for (uint64_t n = 0; n < layout.sector_count; ++n) {
            Bytes sector(c.sector_size);
            ASSERT_TRUE(pc98::disk::device_read(*device, n * c.sector_size, sector.data(), sector.size()));
            ASSERT_EQ(pc98::disk::le32(sector.data()), n);
            ASSERT_EQ(Bytes(before.begin() + made.sector_offsets[n], before.begin() + made.sector_offsets[n] + c.sector_size),
                      sector);
        }
        // A write that spans two sectors changes those bytes of the file and no other.
        const uint64_t last = layout.sector_count - 1;
        const Bytes patch = random_bytes(c.sector_size, 5);
        const uint64_t at = last * c.sector_size - c.sector_size / 2;
        ASSERT_TRUE(pc98::disk::device_write(*device, at, patch.data(), patch.size()));
        Bytes expected = before;
        std::copy(patch.begin(), patch.begin() + c.sector_size / 2, expected.begin() + made.sector_offsets[last - 1] + c.sector_size / 2);
        std::copy(patch.begin() + c.sector_size / 2, patch.end(), expected.begin() + made.sector_offsets[last]);
        EXPECT_EQ(read_file(path) == expected, true);
        // Nothing past the disk's last sector is read or written.
        uint8_t byte = 0;
        EXPECT_FALSE(pc98::disk::device_read(*device, (last + 1) * c.sector_size, &byte, 1));
        EXPECT_FALSE(pc98::disk::device_write(*device, (last + 1) * c.sector_size - 1, patch.data(), 2));
        EXPECT_EQ(read_file(path) == expected, true);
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
        stamped_disk(s.path("plain"), STORED, c.size, 1);
        fs::resize_file(s.path("plain"), sectors * c.size);
        const Wrapped w = c.wrap(s.path("plain"), s.path("disk.img"));
        trim_to_data(w, c.size);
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
        EXPECT_EQ(read_file(w.file), before);
        // A write far past the end extends the file to it, zeros between.
        const Bytes patch = random_bytes(c.size, 3);
        const uint64_t at = (sectors - 2) * c.size;
        ASSERT_TRUE(pc98::disk::device_write(*device, at, patch.data(), patch.size()));
        Bytes expected = before;
        expected.resize(header + at, 0);
        expected.insert(expected.end(), patch.begin(), patch.end());
        EXPECT_EQ(read_file(w.file) == expected, true);
        // Still nothing past the disk's last sector.
        EXPECT_FALSE(pc98::disk::device_write(*device, sectors * c.size - 1, patch.data(), 2));
        device.reset();
        auto again = pc98::disk::open_image(w.file, 1, error);
        ASSERT_TRUE(again) << error;
        ASSERT_TRUE(pc98::disk::device_read(*again, at, sector.data(), c.size));
        EXPECT_EQ(sector, patch);
    }
}

TEST(DiskFormats, ReadOnlyImagesOpenButTakeNoWrites) {
    struct ReadOnly {
        const char* name;
        std::function<Made(const Scratch&)> make;
        bool chmod;
    };
    const ReadOnly cases[] = {
        {"file without write permission", [](const Scratch& s) { return hd_in(s, false); }, true},
        {"D88 write-protect flag", [](const Scratch& s) {
             stamped_disk(s.path("plain"), count(FLOPPY_2HD), 1024);
             return Made{wrap_d88(s.path("plain"), s.path("image"), 1024, FLOPPY_2HD, true).file, {}};
         }, false},
    };
    for (const ReadOnly& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch s;
        const Made m = c.make(s);
        if (c.chmod) fs::permissions(m.file, fs::perms::owner_read | fs::perms::group_read);
        const Bytes before = read_file(m.file);
        std::string error;
        auto device = pc98::disk::open_image(m.file, 1, error);
        ASSERT_TRUE(device) << error;
        EXPECT_FALSE(device->writable);
        uint8_t sector[512] = {};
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
    constexpr Geometry LAID_OUT{40, 8, 17};
    make_sparse(plain, count(LAID_OUT) * 512);
    write_partition(plain, 512, 0, {0xA0, 0x81, 1, 0, 0, 19, "MS-DOS 6.20"});
    write_partition(plain, 512, 1, {0x14, 0x81, 19, 0, 0, 19, "OTHER"});
    write_partition(plain, 512, 2, {0x20, 0x11, 20, 0, 0, 39, "DATA"});
    mkfs(plain, 136 * 512, 2048, 19 * 136 / 4, "-F 12 -s 1");
    mkfs(plain, 20 * 136 * 512, 512, 20 * 136, "-F 12 -s 2");

    struct Try {
        const char* name;
        Geometry header;
    };
    for (const Try t : {Try{"right geometry", LAID_OUT}, Try{"wrong geometry", Geometry{10, 16, 34}}}) {
        SCOPED_TRACE(t.name);
        wrap_hdi(plain, s.path("image"), 512, t.header);
        std::string error;
        auto device = pc98::disk::open_image(s.path("image"), 1, error);
        ASSERT_TRUE(device) << error;
        const auto entries = pc98::disk::read_partition_table(*device);
        ASSERT_EQ(entries.size(), 3u);
        EXPECT_EQ(entries[0].number, 1u);
        EXPECT_EQ(entries[0].name, "MS-DOS 6.20");
        EXPECT_TRUE(entries[0].is_fat());
        EXPECT_FALSE(entries[1].is_fat());
        EXPECT_EQ(entries[2].number, 3u);
        EXPECT_TRUE(entries[2].is_fat());
        EXPECT_EQ(pc98::disk::partition_boot_offset(*device, entries[0]), std::optional<uint64_t>(136 * 512));
        EXPECT_EQ(pc98::disk::partition_boot_offset(*device, entries[2]), std::optional<uint64_t>(20 * 136 * 512));
        EXPECT_EQ(pc98::disk::partition_boot_offset(*device, entries[1]), std::nullopt);
    }
}

}  // namespace
