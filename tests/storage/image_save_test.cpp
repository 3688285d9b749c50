// Saves inside every container stopped at each of their writes in turn, as a crash stops
// them: the backup and then the slot file replaced, read back by mtools (from the plain
// disk, taken out of the image by its sector offsets or, for FDD, whose sectors move when
// first written, by its sector table, read as MAME's floptool reads it) and judged by
// fsck.fat. Each file is its old bytes
// or its new ones, whole, the slot file new only after its backup, and fsck.fat finds at
// worst lost clusters.
#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "disk_fixture.h"
#include "storage/image/image_volume.h"
#include "support/difference.h"

// Named, as the test files of a layer are built as one.
namespace image_saves {

namespace fs = std::filesystem;
using namespace disktest;
using pc98::disk::Geometry;

constexpr uint32_t SLOT = 2326;

bool is_slot(const std::string& name) { return name.size() == 9 && name.compare(5, 4, ".ZKN") == 0; }

// A disk of files, as the container under test wraps it.
struct Plain {
    uint32_t sector_size;
    Geometry geometry;
    uint64_t volume_offset;   // of the FAT file system
    uint64_t volume_bytes;
};

constexpr Plain FLOPPY{1024, {77, 2, 8}, 0, 1261568};
constexpr Plain HARD_DISK{512, {40, 8, 17}, 136 * 512, 39 * 136 * 512};
constexpr Plain THD_DISK{256, {20, 8, 33}, 264 * 256, 19 * 66 * 1024};

void make_plain(const Plain& p, const std::string& file) {
    const Geometry g = p.geometry;
    make_sparse(file, uint64_t{g.cylinders} * g.heads * g.sectors * p.sector_size);
    if (p.volume_offset == 0) {
        mkfs(file, 0, 1024, 1232, "-F 12 -s 1 -r 192");
    } else {
        write_partition(file, p.sector_size, 0, {0xA0, 0x91, 1, 0, 0, static_cast<uint16_t>(g.cylinders - 1)});
        const uint32_t logical = p.sector_size == 256 ? 1024 : 512;
        mkfs(file, p.volume_offset, logical, static_cast<uint32_t>(p.volume_bytes / logical),
             p.sector_size == 256 ? "-F 12 -s 1" : "-F 12 -s 4");
    }
    for (const char* name : {"/SAVE0.ZKN", "/SAVE1.ZKN", "/SAVE1.OLD"})
        mput(file, p.volume_offset, name, random_bytes(SLOT, name[5] + name[8]));
}

struct Container {
    const char* name;
    const Plain& plain;
    std::function<Wrapped(const std::string& plain, const std::string& out)> wrap;
    enum Check : uint8_t { linear, grown, by_ids, fdd_table } check;
};

Wrapped copied(const std::string& plain, const std::string& out) {
    fs::copy_file(plain, out, fs::copy_options::overwrite_existing);
    return {out, {0}};
}

const Container CONTAINERS[] = {
    {"raw 2HD", FLOPPY, copied, Container::linear},
    {"FDI", FLOPPY, [](auto& p, auto& o) { return wrap_hdi(p, o, 1024, FLOPPY.geometry); }, Container::linear},
    {"DIP", FLOPPY, [](auto& p, auto& o) { return wrap_dip(p, o); }, Container::linear},
    {"D88", FLOPPY, [](auto& p, auto& o) { return wrap_d88(p, o, 1024, FLOPPY.geometry); }, Container::by_ids},
    {"NFD r0", FLOPPY, [](auto& p, auto& o) { return wrap_nfd0(p, o, 1024, FLOPPY.geometry); }, Container::by_ids},
    {"NFD r1, a retry copy", FLOPPY, [](auto& p, auto& o) { return wrap_nfd1(p, o, 1024, FLOPPY.geometry, true); },
     Container::by_ids},
    {"DCP", FLOPPY, [](auto& p, auto& o) { return wrap_dcp(p, o, 1024, FLOPPY.geometry); }, Container::by_ids},
    {"FDD", FLOPPY, [](auto& p, auto& o) { return wrap_fdd(p, o, 1024, FLOPPY.geometry); }, Container::fdd_table},
    {"raw hard disk", HARD_DISK, copied, Container::linear},
    {"HDI", HARD_DISK, [](auto& p, auto& o) { return wrap_hdi(p, o, 512, HARD_DISK.geometry); }, Container::linear},
    {"NHD", HARD_DISK, [](auto& p, auto& o) { return wrap_nhd(p, o, 512, HARD_DISK.geometry); }, Container::linear},
    {"SLH", HARD_DISK, [](auto& p, auto& o) { return wrap_slh(p, o, 512, HARD_DISK.geometry); }, Container::linear},
    {"VHD, grown as written", HARD_DISK, [](auto& p, auto& o) { return wrap_vhd(p, o, 512, HARD_DISK.geometry); },
     Container::grown},
    {"THD, grown as written", THD_DISK, [](auto& p, auto& o) { return wrap_thd(p, o); }, Container::grown},
};

// The three files as mtools reads them out of the image, and what fsck.fat says of it.
struct Seen {
    Bytes slot0, slot1, backup;
    std::string fsck;
};

Seen look(const Container& c, const Scratch& s, const Wrapped& w, const std::string& image) {
    const Plain& p = c.plain;
    std::string file = image;
    uint64_t at = p.volume_offset;
    switch (c.check) {
        case Container::linear: at += w.sector_offsets[0]; break;
        case Container::grown: {
            const Wrapped now{image, w.sector_offsets};
            file = full_length_copy(now, p.sector_size, s.path("full"));
            at += w.sector_offsets[0];
            break;
        }
        case Container::by_ids:
            unwrap({image, w.sector_offsets}, p.sector_size, s.path("disk"));
            file = s.path("disk");
            break;
        case Container::fdd_table:
            unwrap_fdd(image, s.path("disk"));
            file = s.path("disk");
            break;
    }
    // The file system's bytes alone, then mtools and fsck.fat on them in one shell.
    const std::string part = s.path("part"), out = s.path("out");
    write_file(part, read_at(file, at, static_cast<size_t>(p.volume_bytes)));
    fs::remove_all(out);
    fs::create_directory(out);
    int status = 0;
    const std::string report = run("mcopy -n -i '" + part + "' ::/SAVE0.ZKN ::/SAVE1.ZKN ::/SAVE1.OLD '" + out +
                                   "' >/dev/null 2>&1; fsck.fat -n '" + part + "'", &status);
    auto got = [&](const char* name) { return fs::exists(out + "/" + name) ? read_file(out + "/" + name) : Bytes{}; };
    return {got("SAVE0.ZKN"), got("SAVE1.ZKN"), got("SAVE1.OLD"), status == 0 ? std::string() : report};
}

TEST(ImageSaves, ASaveStoppedAtAnyWriteLeavesEachFileOldOrNewAndWhole) {
    for (const Container& c : CONTAINERS) {
        SCOPED_TRACE(c.name);
        Scratch s;
        make_plain(c.plain, s.path("plain"));
        const Wrapped w = c.wrap(s.path("plain"), s.path("pristine"));
        if (c.check == Container::grown) trim_to_data(w, c.plain.sector_size);
        const Bytes pristine = read_file(w.file);
        const Seen old = look(c, s, w, w.file);
        ASSERT_EQ(old.fsck, "");
        const Bytes backup = old.slot1, slot = random_bytes(SLOT, 99);
        const std::string image = s.path("image");
        // The save from the pristine image, stopped at write `stop` (0: not stopped);
        // the writes it made.
        auto save = [&](uint64_t stop, bool& done) {
            write_file(image, pristine);
            auto opened = pc98::disk::open_image_volume(image, {}, is_slot);
            EXPECT_TRUE(opened.volume) << opened.error;
            if (!opened.volume) return uint64_t{0};
            pc98::disk::ImageVolume& v = *opened.volume;
            constexpr uint64_t FAR = uint64_t{1} << 40;
            v.device().fail_countdown = stop == 0 ? FAR : stop;
            pc98::FileFaults faults;
            done = v.replace_file("", "SAVE1.OLD", backup, faults, {}) &&
                   v.replace_file("", "SAVE1.ZKN", slot, faults, {});
            return FAR - v.device().fail_countdown;
        };
        bool done = false;
        const uint64_t writes = save(0, done);
        ASSERT_TRUE(done);
        const Seen saved = look(c, s, w, image);
        EXPECT_EQ(saved.backup, backup);
        EXPECT_EQ(saved.slot1, slot);
        EXPECT_EQ(saved.fsck, "");   // the old chains are freed: nothing lost
        if (c.check == Container::fdd_table) {
            // The sector table read here is floptool's reading of the image.
            ASSERT_EQ(floptool_raw(image, "fdd", s.path("floptool")), "");
            unwrap_fdd(image, s.path("disk"));
            EXPECT_EQ(test::byte_difference(read_file(s.path("disk")), read_file(s.path("floptool"))), "");
        }
        for (uint64_t stop = 1; stop <= writes; ++stop) {
            SCOPED_TRACE("stopped at write " + std::to_string(stop) + " of " + std::to_string(writes));
            save(stop, done);
            const Seen seen = look(c, s, w, image);
            EXPECT_EQ(seen.slot0, old.slot0);
            EXPECT_TRUE(seen.backup == old.backup || seen.backup == backup);
            EXPECT_TRUE(seen.slot1 == old.slot1 || (seen.slot1 == slot && seen.backup == backup));
            EXPECT_EQ(fsck_serious(seen.fsck), "") << seen.fsck;
        }
    }
}

}  // namespace image_saves
