// Disks as outside tools make them: bare volumes by mkfs.fat, floppies whose boot sector
// has no parameter block in every container, raw hard disks partitioned by GNU parted
// or laid out in geometries of any size. Each is opened as the user opens it, a slot is
// read, replaced and created, and the result is judged by mtools, fsck.fat, parted and
// floptool.
#include <filesystem>

#include <gtest/gtest.h>

#include "disk_fixture.h"
#include "storage/image/fat.h"
#include "storage/image/image_volume.h"
#include "storage/image/partition.h"

namespace outside_disks {

namespace fs = std::filesystem;
using namespace disktest;
using pc98::disk::Geometry;
using pc98::disk::open_image_volume;

bool is_slot(const std::string& name) { return name.size() == 9 && name.compare(0, 4, "SAVE") == 0; }

// Reads SAVE0.ZKN through the volume, replaces it with a longer one and creates SAVE1.ZKN.
void edit_slots(pc98::Volume& v, const Bytes& slot0, const Bytes& new0, const Bytes& new1) {
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(v.read_file("", "SAVE0.ZKN", bytes));
    EXPECT_EQ(bytes, slot0);
    pc98::FileFaults none;
    ASSERT_TRUE(v.replace_file("", "SAVE0.ZKN", new0, none, {}));
    ASSERT_TRUE(v.create_file("", "SAVE1.ZKN", new1, none));
}

TEST(OutsideDisks, BareVolumesOfAnySizeOpenAtTheirFirstSector) {
    struct Bare {
        const char* name;
        const char* mkfs;     // mkfs.fat options and size in KB
        uint64_t trailing;    // bytes after the volume
    };
    const Bare cases[] = {
        {"FAT16 of 40000 KB", "40000", 0},
        {"FAT12 of 1000 KB", "-F 12 1000", 0},
        {"FAT12 of 1024-byte sectors", "-F 12 -S 1024 3000", 0},
        {"FAT of 2048-byte sectors", "-S 2048 30000", 0},
        {"a partition's image with the rest of its cylinder", "-F 16 9000", 3000},
    };
    for (const Bare& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch s;
        const std::string image = s.path("part.img");
        ASSERT_EQ(run(std::string("mkfs.fat -C '") + image + "' " + c.mkfs + " >/dev/null"), "");
        const uint64_t volume = fs::file_size(image);
        if (c.trailing) fs::resize_file(image, volume + c.trailing);
        const Bytes slot0 = random_bytes(2326, 1), new0 = random_bytes(9000, 2), new1 = random_bytes(2326, 3);
        mput(image, 0, "/SAVE0.ZKN", slot0);
        auto opened = open_image_volume(image, {}, is_slot);
        ASSERT_TRUE(opened.volume) << opened.error;
        EXPECT_EQ(opened.volume->disk().device.layout.format, "raw");
        edit_slots(*opened.volume, slot0, new0, new1);
        EXPECT_EQ(mget(image, 0, "/SAVE0.ZKN"), new0);
        EXPECT_EQ(mget(image, 0, "/SAVE1.ZKN"), new1);
        EXPECT_EQ(fsck_complaints(image, 0, volume), "");
    }
    // One cut short is a damaged image, named in one line.
    Scratch s;
    const std::string image = s.path("part.img");
    ASSERT_EQ(run("mkfs.fat -C '" + image + "' 2000 >/dev/null"), "");
    fs::resize_file(image, fs::file_size(image) - 512);
    const auto opened = open_image_volume(image, {}, is_slot);
    EXPECT_FALSE(opened.volume);
    EXPECT_EQ(opened.error, "FAT volume truncated: 2048000 bytes expected, 2047488 present");
}

// The floppy formats whose boot sectors early DOS versions wrote without a parameter
// block, made by mkfs.fat with the parameters DOS assumes for their media byte.
struct Fixed {
    const char* name;
    Geometry geometry;
    uint32_t sector_size;
    const char* mkfs;
    const char* floptool_raw;   // floptool's raw layout of the disk
};
const Fixed FIXED_2HD{"2HD", {77, 2, 8}, 1024, "-F 12 -s 1 -R 1 -f 2 -r 192 -M 0xFE", "pc98"};
const Fixed FIXED_2DD{"2DD 640 KB", {80, 2, 8}, 512, "-F 12 -s 2 -R 1 -f 2 -r 112 -M 0xFB", "pc"};
const Fixed FIXED_144{"1.44 MB", {80, 2, 18}, 512, "-F 12 -s 1 -R 1 -f 2 -r 224 -M 0xF0", "pc"};

TEST(OutsideDisks, FloppiesWithoutAParameterBlockAreKnownByTheirMediaByteInEveryContainer) {
    using Wrap = Wrapped (*)(const std::string&, const std::string&, uint32_t, Geometry);
    struct Container {
        const char* name;
        Wrap wrap;              // nullptr: the raw disk itself
        const char* floptool;   // its name there, to read the disk back out with
    };
    const Container containers[] = {
        {"raw", nullptr, nullptr},
        {"D88", [](const std::string& d, const std::string& o, uint32_t n, Geometry g) { return wrap_d88(d, o, n, g); },
         "d88"},
        {"FDI", [](const std::string& d, const std::string& o, uint32_t n, Geometry g) { return wrap_hdi(d, o, n, g); },
         "pc98_fdi"},
        {"NFD r0", wrap_nfd0, "nfd"},
        {"NFD r1", [](const std::string& d, const std::string& o, uint32_t n, Geometry g) { return wrap_nfd1(d, o, n, g); },
         "nfd"},
        {"DCP", [](const std::string& d, const std::string& o, uint32_t n, Geometry g) { return wrap_dcp(d, o, n, g); },
         "dcx"},
        {"FDD", wrap_fdd, "fdd"},
        {"DIP", [](const std::string& d, const std::string& o, uint32_t, Geometry) { return wrap_dip(d, o); }, "dip"},
    };
    // floptool writes no raw 2DD of 8 sectors, and times the tracks of the writers' 1.44
    // MB disks as a 2HD's: those disks come back out by the writers' inverse.
    struct Case {
        const Fixed& disk;
        const Container& container;
        bool floptool;
    };
    std::vector<Case> cases;
    for (const Container& c : containers) cases.push_back({FIXED_2HD, c, true});
    cases.push_back({FIXED_2DD, containers[0], false});
    cases.push_back({FIXED_2DD, containers[1], false});
    cases.push_back({FIXED_2DD, containers[5], false});
    cases.push_back({FIXED_144, containers[0], false});
    cases.push_back({FIXED_144, containers[1], false});
    cases.push_back({FIXED_144, containers[5], false});

    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.disk.name) + " in " + c.container.name);
        Scratch s;
        const Fixed& f = c.disk;
        const uint64_t bytes = uint64_t{f.geometry.cylinders} * f.geometry.heads * f.geometry.sectors * f.sector_size;
        const std::string plain = s.path("plain");
        make_sparse(plain, bytes);
        mkfs(plain, 0, f.sector_size, static_cast<uint32_t>(bytes / f.sector_size), f.mkfs);
        const Bytes slot0 = random_bytes(2326, 4), new0 = random_bytes(5000, 5), new1 = random_bytes(2326, 6);
        mput(plain, 0, "/SAVE0.ZKN", slot0);
        // The boot sector as early DOS left it: a jump and its loader, no parameter block.
        const Bytes with_bpb = read_at(plain, 0, f.sector_size);
        Bytes without = with_bpb;
        std::fill(without.begin() + 3, without.begin() + 0x3E, 0);
        write_at(plain, 0, without);

        const Wrapped wrapped = c.container.wrap ? c.container.wrap(plain, s.path("disk"), f.sector_size, f.geometry)
                                                 : Wrapped{plain, {}};
        const std::string& image = wrapped.file;
        auto opened = open_image_volume(image, {}, is_slot);
        ASSERT_TRUE(opened.volume) << opened.error;
        edit_slots(*opened.volume, slot0, new0, new1);
        opened.volume.reset();

        // The disk as floptool reads it: the boot sector as it was; with the parameter
        // block put back for mtools, the files written and a file system fsck.fat passes.
        std::string back = image;
        if (c.container.wrap) {
            back = s.path("back");
            if (c.floptool) {
                ASSERT_EQ(floptool_raw(image, c.container.floptool, back, f.floptool_raw), "");
            } else {
                unwrap(wrapped, f.sector_size, back);
            }
        }
        EXPECT_EQ(read_at(back, 0, f.sector_size), without);
        write_at(back, 0, with_bpb);
        EXPECT_EQ(mget(back, 0, "/SAVE0.ZKN"), new0);
        EXPECT_EQ(mget(back, 0, "/SAVE1.ZKN"), new1);
        EXPECT_EQ(fsck_complaints(back, 0, bytes), "");
    }
}

// A media byte that does not fit the disk's size is no format DOS knows.
TEST(OutsideDisks, AMediaByteThatDoesNotFitTheDiskIsRefusedInOneLine) {
    Scratch s;
    const std::string image = s.path("floppy.img");
    make_sparse(image, 1474560);
    mkfs(image, 0, 512, 2880, "-F 12 -s 1 -r 224 -M 0xFE");
    Bytes boot = read_at(image, 0, 512);
    std::fill(boot.begin() + 3, boot.begin() + 0x3E, 0);
    write_at(image, 0, boot);
    const Bytes before = read_file(image);
    const auto opened = open_image_volume(image, {}, is_slot);
    EXPECT_FALSE(opened.volume);
    EXPECT_EQ(opened.error, "no FAT file system: impossible sector size 0");
    EXPECT_EQ(read_file(image), before);
}

// GNU parted lays out a raw disk's PC-98 table in its own geometry (4 heads of 32
// sectors for an image file); the partitions are found where parted says they are.
TEST(OutsideDisks, ARawDiskPartitionedByPartedOpensAtItsPartitions) {
    Scratch s;
    const std::string disk = s.path("disk.img");
    make_sparse(disk, 20 << 20);
    int status = 0;
    const std::string made = run("parted -s '" + disk + "' mklabel pc98 mkpart first fat16 1MiB 10MiB mkpart second "
                                 "fat16 10MiB 15MiB",
                                 &status);
    ASSERT_EQ(status, 0) << made;
    // parted's own reading of its table, in sectors.
    const std::string table = run("parted -s -m '" + disk + "' unit s print");
    ASSERT_NE(table.find("1:2048s:20479s:18432s:"), std::string::npos) << table;
    ASSERT_NE(table.find("2:20480s:30719s:10240s:"), std::string::npos) << table;
    const uint64_t first = 2048 * 512, second = 20480 * 512;
    mkfs(disk, first, 512, 18432, "-F 16");
    mkfs(disk, second, 512, 10240, "-F 12");
    const Bytes slot0 = random_bytes(2326, 7), new0 = random_bytes(7000, 8), new1 = random_bytes(2326, 9);
    mput(disk, first, "/README.TXT", text("no slots here"));
    mput(disk, second, "/SAVE0.ZKN", slot0);

    auto opened = open_image_volume(disk, {}, is_slot);
    ASSERT_TRUE(opened.volume) << opened.error;
    EXPECT_EQ(opened.volume->disk().partition, 2u);
    edit_slots(*opened.volume, slot0, new0, new1);
    EXPECT_EQ(mget(disk, second, "/SAVE0.ZKN"), new0);
    EXPECT_EQ(mget(disk, second, "/SAVE1.ZKN"), new1);
    EXPECT_EQ(mget(disk, first, "/README.TXT"), text("no slots here"));
    EXPECT_EQ(fsck_complaints(disk, first, 18432 * 512), "");
    EXPECT_EQ(fsck_complaints(disk, second, 10240 * 512), "");
    EXPECT_NE(run("parted -s -m '" + disk + "' unit s print").find("2:20480s:30719s:10240s:"), std::string::npos);
}

// Tables laid out in geometries no list would hold: the geometry comes from where the
// volumes' boot sectors are, or from the entries' ends when they name a head and sector.
TEST(OutsideDisks, ARawDisksGeometryIsFoundFromWhatItHolds) {
    struct Layout {
        const char* name;
        Geometry geometry;
        bool ends_named;   // the entries end on the cylinder's last head and sector
        uint8_t start_head;   // of the second partition, within its cylinder
    };
    const Layout layouts[] = {
        {"7 heads of 29 sectors", {90, 7, 29}, false, 0},
        {"15 heads of 63 sectors, ends named", {12, 15, 63}, true, 0},
        {"3 heads of 41 sectors, a partition starting on head 2", {120, 3, 41}, true, 2},
    };
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.name);
        Scratch s;
        const Geometry g = l.geometry;
        const uint64_t cylinder = uint64_t{g.heads} * g.sectors;
        const std::string disk = s.path("disk.img");
        make_sparse(disk, g.cylinders * cylinder * 512);
        // Partition 1 on cylinders 1 to a third of the disk, partition 2 up to the end.
        const uint16_t split = static_cast<uint16_t>(g.cylinders / 3);
        const uint8_t last_head = l.ends_named ? static_cast<uint8_t>(g.heads - 1) : 0;
        const uint8_t last_sector = l.ends_named ? static_cast<uint8_t>(g.sectors - 1) : 0;
        write_partition(disk, 512, 0, {0xA0, 0x91, 1, 0, 0, static_cast<uint16_t>(split - 1), "ONE", last_head, last_sector});
        write_partition(disk, 512, 1,
                        {0x20, 0x91, split, l.start_head, 0, static_cast<uint16_t>(g.cylinders - 1), "TWO", last_head,
                         last_sector});
        const uint64_t first = cylinder, second = split * cylinder + uint64_t{l.start_head} * g.sectors;
        const uint64_t first_sectors = (split - 1) * cylinder, second_sectors = g.cylinders * cylinder - second;
        mkfs(disk, first * 512, 512, static_cast<uint32_t>(first_sectors), "-F 12 -s 4");
        mkfs(disk, second * 512, 512, static_cast<uint32_t>(second_sectors), "-F 12 -s 4");
        const Bytes slot0 = random_bytes(2326, 10), new0 = random_bytes(4000, 11), new1 = random_bytes(100, 12);
        mput(disk, second * 512, "/SAVE0.ZKN", slot0);

        auto opened = open_image_volume(disk, {}, is_slot);
        ASSERT_TRUE(opened.volume) << opened.error;
        EXPECT_EQ(opened.volume->disk().partition, 2u);
        EXPECT_EQ(opened.volume->disk().fat.base, second * 512);
        edit_slots(*opened.volume, slot0, new0, new1);
        EXPECT_EQ(mget(disk, second * 512, "/SAVE0.ZKN"), new0);
        EXPECT_EQ(mget(disk, second * 512, "/SAVE1.ZKN"), new1);
        EXPECT_EQ(fsck_complaints(disk, first * 512, first_sectors * 512), "");
        EXPECT_EQ(fsck_complaints(disk, second * 512, second_sectors * 512), "");
    }
}

}  // namespace outside_disks
