// The real zkedit on disk images made here (mkfs.fat, mtools, headers written by the test
// fixture): one image of each format edits a slot with the script of the
// editor_edit_values case and another with `set`, and the slots and their backups read
// back by mtools (from the disk as floptool reads the image, where it reads the format)
// are byte for byte what the same edits give in a folder; the verbs read images as they read folders;
// damaged images and bad choices end with their status and one line.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "disk_fixture.h"
#include "zkedit_run.h"
#include "storage/image/fat.h"
#include "support/difference.h"

namespace {

namespace fs = std::filesystem;
using namespace disktest;
using pc98::disk::Geometry;

const fs::path CASE = fs::path(std::getenv("ZK_E2E_CASES") ? std::getenv("ZK_E2E_CASES") : ".") / "editor_edit_values";
const char* const SLOTS[] = {"SAVE0.ZKN", "SAVE1.ZKN", "SAVE2.ZKN", "SAVE3.ZKN"};

// A sample slot file as the cases get it, made once by zk_make_samples into a folder
// removed at the end.
struct Samples {
    fs::path dir = fs::temp_directory_path() / ("zk_e2e_samples_" + std::to_string(getpid()));
    Samples() {
        const char* tool = std::getenv("ZK_MAKE_SAMPLES");
        int status = -1;
        run("'" + std::string(tool ? tool : "zk_make_samples") + "' '" + dir.string() + "' >/dev/null",
            &status);
        if (status != 0) throw std::runtime_error("zk_make_samples failed");
    }
    ~Samples() {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
};

fs::path sample(const std::string& slot) {
    static const Samples made;
    return made.dir / slot;
}

// A message's text of a path as text::printable() shows it: each backslash doubled.
std::string backslashes_doubled(const std::string& path) {
    std::string shown;
    for (const char c : path) shown += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return shown;
}

// The case's script without its shots: only the files are compared here.
std::string script(const Scratch& s) {
    std::ifstream in(CASE / "script");
    std::ofstream out(s.path("script"));
    for (std::string line; std::getline(in, line);)
        if (line.rfind("shot ", 0) != 0) out << line << "\n";
    return s.path("script");
}

// An image made for a run: its file, and its file system as mtools and fsck see it.
struct Made {
    std::string image;
    std::function<std::string()> plain;   // the file holding the file system, brought up to date
    uint64_t at = 0;                      // of the file system in it
    uint64_t bytes = 0;                   // of the file system
};

// An image of a family, the sample slot files put into `folder` by mtools.
struct Family {
    const char* name;
    std::string folder;   // as mtools names it; "" the root
    std::string asked;    // the same folder as IMAGE::FOLDER names it
    std::string shown;    // and as zkedit names it back
    std::function<Made(const Scratch&)> make;
    const char* imgtool = nullptr;   // its name of the format, to read the root's files with
};

void put_slots(const std::string& disk, uint64_t at, const std::string& folder) {
    if (folder == "/GAMES/ZK") {
        mmd(disk, at, "/GAMES");
        mmd(disk, at, "/GAMES/ZK");
    }
    for (const char* slot : SLOTS) mput(disk, at, folder + "/" + slot, read_file((sample(slot)).string()));
}

// Hard disks with a partition table and a FAT made by mkfs.fat on the partition's bytes.
enum class Disk { hdi, nhd, thd, vhd, slh, raw };

Made hard_disk(const Scratch& s, Disk kind) {
    const bool thd = kind == Disk::thd;
    const uint32_t size = thd ? 256 : 512;
    const Geometry g = thd ? Geometry{20, 8, 33} : Geometry{181, 8, 17};
    const std::string disk = s.path("plain");
    make_sparse(disk, uint64_t{g.cylinders} * g.heads * g.sectors * size);
    // A raw disk as DOS's installer leaves it: its partition a bootable DOS system one.
    PartitionSpec partition;
    if (kind == Disk::raw) partition.system = partition.type = 0xA1;
    partition.end_cylinder = static_cast<uint16_t>(g.cylinders - 1);
    write_partition(disk, size, 0, partition);
    const uint64_t part = uint64_t{g.heads} * g.sectors * size;
    if (thd) mkfs(disk, part, 1024, 19 * 66, "-F 12 -s 1");
    else mkfs(disk, part, 2048, 5120, "-F 16 -s 1");
    put_slots(disk, part, "/GAMES/ZK");
    const std::string image = s.path("game.img");
    Wrapped w;
    switch (kind) {
        case Disk::hdi: w = wrap_hdi(disk, image, 512, g); break;
        case Disk::nhd: w = wrap_nhd(disk, image, 512, g); break;
        case Disk::thd: w = wrap_thd(disk, image); break;
        case Disk::vhd: w = wrap_vhd(disk, image, 512, g); break;
        case Disk::slh: w = wrap_slh(disk, image, 512, g); break;
        case Disk::raw:
            fs::copy_file(disk, image);
            w = {image, {0}};
            for (uint64_t n = 1; n < fs::file_size(disk) / size; ++n) w.sector_offsets.push_back(n * size);
            break;
    }
    // THD and VHD files as their emulators grow them: nothing stored past the last data.
    const bool grown = thd || kind == Disk::vhd;
    if (grown) trim_to_data(w, size);
    const std::string copy = s.path("full.img");
    return {w.file, [w, grown, size, copy] { return grown ? full_length_copy(w, size, copy) : w.file; },
            w.sector_offsets[0] + part, thd ? uint64_t{19 * 66 * 1024} : uint64_t{5120 * 2048}};
}

using Wrap = Wrapped (*)(const std::string&, const std::string&, uint32_t, Geometry);

// A floppy of a geometry in a format: after the run, the disk as floptool reads the image
// where it reads that format, else the disk taken out of the image by its sector offsets.
struct Floppy {
    Geometry geometry{77, 2, 8};
    uint32_t sector_size = 1024;
    const char* mkfs = "-F 12 -s 1 -r 192";
    Wrap wrap;
    const char* floptool = nullptr;   // its name of the format
    std::string folder = "";          // of the slots, "" the root (mtools' name)
};

Made floppy(const Scratch& s, const Floppy& f) {
    const std::string disk = s.path("plain");
    const uint64_t sectors = uint64_t{f.geometry.cylinders} * f.geometry.heads * f.geometry.sectors;
    make_sparse(disk, sectors * f.sector_size);
    mkfs(disk, 0, f.sector_size, static_cast<uint32_t>(sectors), f.mkfs);
    if (!f.folder.empty()) mmd_sjis(disk, 0, "", f.folder.substr(1));
    put_slots(disk, 0, f.folder);
    const Wrapped w = f.wrap(disk, s.path("game.img"), f.sector_size, f.geometry);
    return {w.file,
            [w, f, disk] {
                if (!f.floptool) unwrap(w, f.sector_size, disk);
                else if (const std::string failed = floptool_raw(w.file, f.floptool, disk); !failed.empty())
                    ADD_FAILURE() << failed;
                return disk;
            },
            0, sectors * f.sector_size};
}

Wrapped fdi(const std::string& d, const std::string& o, uint32_t n, Geometry g) { return wrap_hdi(d, o, n, g); }
Wrapped d88(const std::string& d, const std::string& o, uint32_t n, Geometry g) { return wrap_d88(d, o, n, g); }
Wrapped nfd1(const std::string& d, const std::string& o, uint32_t n, Geometry g) { return wrap_nfd1(d, o, n, g); }
Wrapped fdd(const std::string& d, const std::string& o, uint32_t n, Geometry g) { return wrap_fdd(d, o, n, g); }
Wrapped dcp(const std::string& d, const std::string& o, uint32_t n, Geometry g) { return wrap_dcp(d, o, n, g); }
Wrapped dip(const std::string& d, const std::string& o, uint32_t, Geometry) { return wrap_dip(d, o); }
Wrapped raw(const std::string& d, const std::string& o, uint32_t n, Geometry g) {
    fs::copy_file(d, o);
    Wrapped w{o, {}};
    for (uint64_t i = 0; i < uint64_t{g.cylinders} * g.heads * g.sectors; ++i) w.sector_offsets.push_back(i * n);
    return w;
}

constexpr Geometry G_2HC{80, 2, 15}, G_2HQ{80, 2, 18}, G_640K{80, 2, 8}, G_720K{80, 2, 9};
constexpr const char* MKFS_2HC = "-F 12 -s 1 -r 224";
constexpr const char* MKFS_2DD = "-F 12 -s 2 -r 112";

const Family FAMILIES[] = {
    {"HDI hard disk, FAT16 of 2048-byte sectors", "/GAMES/ZK", "/games/zk", "\\GAMES\\ZK",
     [](const Scratch& s) { return hard_disk(s, Disk::hdi); }},
    {"THD hard disk of 256-byte sectors, FAT12 of 1024, the file grown only as far as written", "/GAMES/ZK",
     "/games/zk", "\\GAMES\\ZK", [](const Scratch& s) { return hard_disk(s, Disk::thd); }},
    {"NHD hard disk", "/GAMES/ZK", "/games/zk", "\\GAMES\\ZK", [](const Scratch& s) { return hard_disk(s, Disk::nhd); }},
    {"Virtual98 HDD, the file grown only as far as written", "/GAMES/ZK", "/games/zk", "\\GAMES\\ZK",
     [](const Scratch& s) { return hard_disk(s, Disk::vhd); }},
    {"SLH hard disk", "/GAMES/ZK", "/games/zk", "\\GAMES\\ZK", [](const Scratch& s) { return hard_disk(s, Disk::slh); }},
    {"raw hard disk, a bootable DOS system partition", "/GAMES/ZK", "/games/zk", "\\GAMES\\ZK",
     [](const Scratch& s) { return hard_disk(s, Disk::raw); }},
    {"FDI floppy", "", "\\", "\\", [](const Scratch& s) { return floppy(s, {.wrap = fdi, .floptool = "pc98_fdi"}); }},
    {"FDI floppy, the slots in a folder named in Shift-JIS", "/ゲーム", "ゲーム", "\\ゲーム",
     [](const Scratch& s) { return floppy(s, {.wrap = fdi, .floptool = "pc98_fdi", .folder = "/ゲーム"}); }},
    {"D88 floppy", "", "\\", "\\", [](const Scratch& s) { return floppy(s, {.wrap = d88, .floptool = "d88"}); }},
    {"NFD r0 floppy", "", "\\", "\\", [](const Scratch& s) { return floppy(s, {.wrap = wrap_nfd0, .floptool = "nfd"}); }},
    {"NFD r1 floppy", "", "\\", "\\", [](const Scratch& s) { return floppy(s, {.wrap = nfd1, .floptool = "nfd"}); }},
    {"NFD r1 2HC floppy", "", "\\", "\\", [](const Scratch& s) { return floppy(s, {G_2HC, 512, MKFS_2HC, nfd1, "nfd"}); }},
    {"FDD floppy", "", "\\", "\\", [](const Scratch& s) { return floppy(s, {.wrap = fdd, .floptool = "fdd"}); }},
    // floptool takes D88 disks for 360 rpm ones: a 1.44 MB one is read by imgtool too.
    {"D88 1.44 MB floppy", "", "\\", "\\", [](const Scratch& s) { return floppy(s, {G_2HQ, 512, MKFS_2HC, d88}); },
     "d88_fat"},
    {"DCP 2HD floppy", "", "\\", "\\", [](const Scratch& s) { return floppy(s, {.wrap = dcp, .floptool = "dcx"}); }},
    {"DCP 2HC floppy", "", "\\", "\\", [](const Scratch& s) { return floppy(s, {G_2HC, 512, MKFS_2HC, dcp, "dcx"}); }},
    // floptool takes DCP disks for 360 rpm ones and refuses these: mtools on the sectors.
    {"DCP 1.44 MB floppy", "", "\\", "\\", [](const Scratch& s) { return floppy(s, {G_2HQ, 512, MKFS_2HC, dcp}); }},
    {"DCP 2DD floppy", "", "\\", "\\", [](const Scratch& s) { return floppy(s, {G_720K, 512, MKFS_2DD, dcp}); }},
    {"DIP floppy", "", "\\", "\\", [](const Scratch& s) { return floppy(s, {.wrap = dip, .floptool = "dip"}); }},
    {"raw 640 KB floppy", "", "\\", "\\", [](const Scratch& s) { return floppy(s, {G_640K, 512, MKFS_2DD, raw}); }},
    {"raw 720 KB floppy", "", "\\", "\\", [](const Scratch& s) { return floppy(s, {G_720K, 512, MKFS_2DD, raw}); }},
};

TEST(Images, ASlotEditedInsideAnImageIsTheSlotEditedInAFolder) {
    mtools_932();
    Scratch s;
    const std::string edit = script(s);
    // The same edit in a folder.
    fs::create_directory(s.path("folder"));
    for (const char* slot : SLOTS) fs::copy_file(sample(slot), s.path("folder/") + slot);
    const Outcome in_folder = zkedit(s.path("folder"), {"--script", edit, "."});
    ASSERT_EQ(in_folder.status, 0) << in_folder.err;
    const Bytes slot = read_file(s.path("folder/SAVE1.ZKN")), backup = read_file(s.path("folder/SAVE1.old"));
    ASSERT_EQ(slot, read_file((CASE / "expect" / "SAVE1.ZKN").string()));
    const Outcome listed = zkedit(s.path("folder"), {"list", "."});
    // And a verb's change of another slot.
    const std::vector<std::string> set = {"set", "", "2", "expansions.0=40"};
    auto set_in = [&](const std::string& dir, const std::string& place) {
        std::vector<std::string> args = set;
        args[1] = place;
        return zkedit(dir, args);
    };
    ASSERT_EQ(set_in(s.path("folder"), ".").status, 0);
    const Bytes set_slot = read_file(s.path("folder/SAVE2.ZKN"));
    ASSERT_NE(set_slot, read_file(sample("SAVE2.ZKN").string()));

    for (const Family& f : FAMILIES) {
        SCOPED_TRACE(f.name);
        Scratch t;
        const Made m = f.make(t);
        const std::string& image = m.image;
        // The slot folder is found by itself, and said; or named.
        const Outcome found = zkedit(t.dir, {"list", image});
        EXPECT_EQ(found.out, listed.out);
        EXPECT_EQ(found.err, "zkedit list: the slots of " + backslashes_doubled(image + "::" + f.shown) + "\n");
        if (&f == &FAMILIES[0]) {
            // An image's name is outside text: its control bytes are shown, never sent.
            const std::string odd = t.path("ga\x1b[2Jme\n.img");
            fs::copy_file(image, odd);
            EXPECT_EQ(zkedit(t.dir, {"list", odd}).err, "zkedit list: the slots of " + backslashes_doubled(t.path("ga")) +
                                                            "\\x1B[2Jme\\x0A.img::" + backslashes_doubled(f.shown) + "\n");
        }
        const Outcome named = zkedit(t.dir, {"list", image + "::" + f.asked});
        EXPECT_EQ(named.out, listed.out);
        EXPECT_EQ(named.err, "");

        const Outcome r = zkedit(t.dir, {"--script", edit, image});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, in_folder.out);
        const Outcome v = set_in(t.dir, image);
        ASSERT_EQ(v.status, 0) << v.err;
        const std::string disk = m.plain();
        EXPECT_EQ(mget(disk, m.at, f.folder + "/SAVE1.ZKN"), slot);
        EXPECT_EQ(mget(disk, m.at, f.folder + "/SAVE1.OLD"), backup);
        EXPECT_EQ(mget(disk, m.at, f.folder + "/SAVE2.ZKN"), set_slot);
        EXPECT_EQ(mget(disk, m.at, f.folder + "/SAVE2.OLD"), read_file(sample("SAVE2.ZKN").string()));
        for (const char* other : {"SAVE0.ZKN", "SAVE3.ZKN"})
            EXPECT_EQ(mget(disk, m.at, f.folder + "/" + other), read_file(sample(other).string()));
        EXPECT_EQ(fsck_complaints(disk, m.at, m.bytes), "");
        if (f.imgtool) {
            EXPECT_EQ(imgtool_get(image, f.imgtool, "SAVE1.ZKN"), slot);
            EXPECT_EQ(imgtool_get(image, f.imgtool, "SAVE1.OLD"), backup);
        }
        // The slot as it was is in the history of saves too.
        bool kept = false;
        for (const auto& e : fs::recursive_directory_iterator(t.path("state")))
            kept = kept || (e.is_regular_file() && read_file(e.path().string()) == backup);
        EXPECT_TRUE(kept);
    }
}

// The same folder on two partitions is two places: each keeps its own history, so that
// a restore there brings back what that partition's slot held, not the other's.
TEST(Images, EachPartitionKeepsItsOwnHistory) {
    mtools_932();
    Scratch s;
    constexpr Geometry G{40, 8, 17};
    constexpr uint64_t CYLINDER = 136 * 512;
    // Cylinders 1-19 and 20-39.
    const uint64_t at[2] = {CYLINDER, 20 * CYLINDER}, cylinders[2] = {19, 20};
    const std::string plain = s.path("plain");
    make_sparse(plain, G.cylinders * CYLINDER);
    write_partition(plain, 512, 0, {0xA0, 0x81, 1, 0, 0, 19, "FIRST"});
    write_partition(plain, 512, 1, {0x20, 0x81, 20, 0, 0, 39, "SECOND"});
    // Slot 1 of each partition a different game.
    const Bytes held[2] = {read_file(sample("SAVE1.ZKN").string()), read_file(sample("SAVE2.ZKN").string())};
    for (int p = 0; p < 2; ++p) {
        mkfs(plain, at[p], 512, cylinders[p] * 136, "-F 12 -s 4");
        mmd(plain, at[p], "/GAMES");
        mmd(plain, at[p], "/GAMES/ZK");
        mput(plain, at[p], "/GAMES/ZK/SAVE1.ZKN", held[p]);
    }
    const Wrapped hdi = wrap_hdi(plain, s.path("game.hdi"), 512, G);
    const std::string& image = hdi.file;
    const uint64_t header = hdi.sector_offsets[0];
    auto on = [&](int partition, std::vector<std::string> args) {
        args.insert(args.begin() + 1, {"--partition", std::to_string(partition)});
        return zkedit(s.dir, args);
    };
    // The second partition's slot changed first, then the first's: a history shared by
    // both would give the second partition the first's slot as its newest version.
    for (const int p : {2, 1}) {
        const Outcome set = on(p, {"set", image, "1", "weapons.1.power=5"});
        ASSERT_EQ(set.status, 0) << set.err;
    }
    for (const int p : {1, 2}) {
        SCOPED_TRACE(p);
        const Outcome history = on(p, {"history", image, "1"});
        ASSERT_EQ(history.status, 0) << history.err;
        EXPECT_EQ(std::count(history.out.begin(), history.out.end(), '\n'), 1) << history.out;
    }
    const Outcome restored = on(2, {"restore", image, "1"});
    ASSERT_EQ(restored.status, 0) << restored.err;
    EXPECT_EQ(mget(image, header + at[1], "/GAMES/ZK/SAVE1.ZKN"), held[1]);
    EXPECT_NE(mget(image, header + at[0], "/GAMES/ZK/SAVE1.ZKN"), held[0]);
    for (int p = 0; p < 2; ++p)
        EXPECT_EQ(fsck_complaints(image, header + at[p], cylinders[p] * CYLINDER), "");
}

// A host folder whose real path reads as an image's origin ("game.img::\\" beside
// game.img, reached through a link) keeps a history of its own: each lists only its own
// version, and a restore of the image puts back the image's own bytes, as one of the
// folder puts back the folder's.
TEST(Images, AFolderNamedAsAnImagesOriginKeepsItsOwnHistory) {
    mtools_932();
    Scratch s;
    const std::string image = s.path("game.img");
    make_sparse(image, 1261568);
    mkfs(image, 0, 1024, 1232, "-F 12 -s 1 -r 192");
    const Bytes in_image = read_file(sample("SAVE1.ZKN").string()), in_folder = read_file(sample("SAVE2.ZKN").string());
    mput(image, 0, "/SAVE1.ZKN", in_image);
    const std::string folder = image + "::\\";
    fs::create_directory(folder);
    write_file(folder + "/SAVE1.ZKN", in_folder);
    fs::create_directory_symlink(folder, s.path("alias"));
    const std::string alias = s.path("alias");
    // The folder's slot changed first: a history shared with the image would hold the
    // folder's bytes as the image's newest version.
    for (const std::string& place : {alias, image}) {
        const Outcome set = zkedit(s.dir, {"set", place, "1", "weapons.1.power=5"});
        ASSERT_EQ(set.status, 0) << set.err;
    }
    for (const std::string& place : {alias, image}) {
        SCOPED_TRACE(place);
        const Outcome history = zkedit(s.dir, {"history", place, "1"});
        ASSERT_EQ(history.status, 0) << history.err;
        EXPECT_EQ(std::count(history.out.begin(), history.out.end(), '\n'), 1) << history.out;
    }
    for (const std::string& place : {image, alias}) {
        const Outcome restored = zkedit(s.dir, {"restore", place, "1"});
        ASSERT_EQ(restored.status, 0) << restored.err;
    }
    EXPECT_EQ(mget(image, 0, "/SAVE1.ZKN"), in_image);
    EXPECT_EQ(read_file(folder + "/SAVE1.ZKN"), in_folder);
    EXPECT_EQ(fsck_complaints(image, 0, 1261568), "");
}

TEST(Images, DamagedImagesAndBadChoicesEndWithTheirStatusAndOneLine) {
    Scratch s;
    fs::copy_file(hard_disk(s, Disk::hdi).image, s.path("cut.hdi"));
    fs::resize_file(s.path("cut.hdi"), 100000);
    write_file(s.path("junk.bin"), random_bytes(5000, 1));
    // A format recognised but not read, as MAME's chdman makes it.
    make_sparse(s.path("plain"), 1261568);
    mkfs(s.path("plain"), 0, 1024, 1232, "-F 12 -s 1 -r 192");
    EXPECT_EQ(run("chdman createhd -c none -i '" + s.path("plain") + "' -o '" + s.path("x.chd") + "' >/dev/null"), "");
    const Bytes chd = read_file(s.path("x.chd"));
    fs::create_directory(s.path("folder"));
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string error;
    };
    const Case cases[] = {
        {{"list", "cut.hdi"}, 1, "zkedit list: 'cut.hdi': HDI image truncated: 12607488 bytes expected, 100000 present\n"},
        {{"list", "junk.bin"}, 1, "zkedit list: 'junk.bin' is neither a folder nor a slot file (SAVE0.ZKN ... SAVE9.ZKN), "
                                  "and not a disk image of a known format (HDI, FDI, NHD, THD, VHD, SLH, D88, NFD, DCP, DIP, FDD or raw)\n"},
        {{"--script", "none", "cut.hdi::/GAMES"}, 1,
         "zkedit: 'cut.hdi': HDI image truncated: 12607488 bytes expected, 100000 present\n"},
        {{"list", "x.chd"}, 1, "zkedit list: 'x.chd' is a MAME CHD disk image, which zkedit does not read\n"},
        {{"set", "x.chd", "1", "expansions.0=40"}, 1,
         "zkedit set: 'x.chd' is a MAME CHD disk image, which zkedit does not read\n"},
        {{"--script", "none", "x.chd"}, 1, "zkedit: 'x.chd' is a MAME CHD disk image, which zkedit does not read\n"},
        {{"list", "--partition", "2", "game.img"}, 2, "zkedit list: 'game.img': no partition 2 (partitions: 1 DOS); see zkedit list --help\n"},
        {{"list", "game.img::/GAMES/XX"}, 2, "zkedit list: 'game.img': no folder '/GAMES/XX' in the image; see zkedit list --help\n"},
        {{"list", "--disk=2", "game.img"}, 1, "zkedit list: 'game.img': HDI image holds one disk only\n"},
        {{"list", "--partition", "1", "folder"}, 2,
         "zkedit list: --partition and --disk choose inside a disk image, and PLACE is none; see zkedit list --help\n"},
        {{"list", "--partition", "0", "game.img"}, 2,
         "zkedit list: bad value '0' for --partition (a whole number from 1 to 16); see zkedit list --help\n"},
        {{"--disk", "x", "game.img"}, 2,
         "zkedit: bad value 'x' for --disk (a whole number from 1 to 255); see zkedit --help\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        const Outcome r = zkedit(s.dir, c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.error);
    }
    EXPECT_EQ(read_file(s.path("x.chd")), chd);
}

// The case's edit up to the answer to the save question, then a shot of what the
// editor shows.
std::string edit_until_saved(const Scratch& s, const std::string& shot) {
    std::ifstream in(CASE / "script");
    std::ofstream out(s.path("until-saved"));
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("shot ", 0) == 0) continue;
        out << line << "\n";
        if (line == "key y") break;
    }
    out << "shot " << shot << "\n";
    return s.path("until-saved");
}

TEST(Images, AReadOnlyImageOpensAndItsSaveFailsWithTheUsualMessage) {
    Scratch s;
    const std::string image = floppy(s, {.wrap = d88}).image;
    fs::permissions(image, fs::perms::owner_read | fs::perms::group_read);
    const Bytes before = read_file(image);
    const Outcome r = zkedit(s.dir, {"--script", edit_until_saved(s, s.path("image.png")), image});
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_EQ(read_file(image), before);
    // A read-only folder refuses the backup the same way.
    fs::create_directory(s.path("folder"));
    for (const char* slot : SLOTS) fs::copy_file(sample(slot), s.path("folder/") + slot);
    fs::permissions(s.path("folder"), fs::perms::owner_read | fs::perms::owner_exec);
    const Outcome f = zkedit(s.path("folder"), {"--script", edit_until_saved(s, s.path("folder.png")), "."});
    fs::permissions(s.path("folder"), fs::perms::owner_all);
    EXPECT_EQ(f.status, 3) << f.err;
    ASSERT_FALSE(read_file(s.path("folder.png")).empty());
    EXPECT_EQ(read_file(s.path("image.png")), read_file(s.path("folder.png")));
}

// The entry of a slot file in \GAMES\ZK of a raw floppy image, as a byte offset.
uint64_t slot_entry(const std::string& image, const std::string& name) {
    std::string error;
    auto device = pc98::disk::open_image(image, 1, error);
    auto fat = device ? pc98::disk::fat_mount(*device, 0, error) : std::nullopt;
    if (!fat) throw std::runtime_error(error);
    const auto entry = pc98::disk::fat_find(*fat, *pc98::disk::fat_folder(*fat, "GAMES/ZK"), name);
    if (!entry) throw std::runtime_error("no " + name);
    return entry->entry_offset;
}

Bytes le32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }

// A raw 2HD floppy with the sample slots in \GAMES\ZK.
std::string slot_floppy(const Scratch& s) {
    const std::string image = s.path("game.img");
    make_sparse(image, 1261568);
    mkfs(image, 0, 1024, 1232, "-F 12 -s 1 -r 192");
    put_slots(image, 0, "/GAMES/ZK");
    return image;
}

TEST(Images, BrokenSlotsAndImagesSayWhatIsWrongAndWriteNothing) {
    const std::string damaged_chain =
        "SAVE1.ZKN is damaged: its cluster chain in the image is broken, shorter than its size, or starts "
        "outside the volume\n";
    const std::string too_large = "SAVE1.ZKN is too large to be a slot file (4294967295 bytes; more than 16 MiB is never read)";
    const std::string listed = "zkedit list: the slots of @DIR@/game.img::\\\\GAMES\\\\ZK\n";
    const std::string loop = "the folder \\GAMES\\ZK in the image is damaged (its cluster chain loops or is broken)";
    struct Case {
        const char* name;
        std::function<std::string(const Scratch&)> make;   // the place, damaged
        std::vector<std::string> args;                     // PLACE for the place
        int status;
        std::string err;
        std::string out = "";                              // a line the output holds
    };
    auto sized = [](uint32_t size, bool kept_first) {
        return [size, kept_first](const Scratch& s) {
            const std::string image = slot_floppy(s);
            // A version kept first, for history and restore to have one.
            if (kept_first) {
                EXPECT_EQ(zkedit(s.dir, {"set", image, "1", "weapons.1.power=5"}).status, 0);
            }
            write_at(image, slot_entry(image, "SAVE1.ZKN") + 0x1C, le32(size));
            return image;
        };
    };
    auto looping = [](const Scratch& s) {
        const std::string image = slot_floppy(s);
        std::string error;
        auto device = pc98::disk::open_image(image, 1, error);
        auto fat = pc98::disk::fat_mount(*device, 0, error);
        const uint32_t zk = *pc98::disk::fat_folder(*fat, "GAMES/ZK");
        // FAT12 entries of the folder's one cluster, pointing at itself, in both copies.
        for (uint64_t copy = 0; copy < fat->bpb.fats; ++copy) {
            const uint64_t at = fat->fat_offset + copy * fat->bpb.sectors_per_fat * 1024 + zk * 3 / 2;
            const Bytes pair = read_at(image, at, 2);
            uint16_t word = static_cast<uint16_t>(pair[0] | pair[1] << 8);
            word = zk & 1 ? static_cast<uint16_t>((word & 0x000F) | zk << 4) : static_cast<uint16_t>((word & 0xF000) | zk);
            write_at(image, at, {uint8_t(word), uint8_t(word >> 8)});
        }
        return image;
    };
    auto sparse_folder = [](const Scratch& s) {
        const std::string folder = s.path("saves");
        fs::create_directory(folder);
        for (const char* slot : SLOTS) fs::copy_file(sample(slot), folder + "/" + slot);
        EXPECT_EQ(zkedit(s.dir, {"set", folder, "1", "weapons.1.power=5"}).status, 0);
        fs::resize_file(folder + "/SAVE1.ZKN", 3ull << 30);
        return folder;
    };
    const std::string sparse_large = "SAVE1.ZKN is too large to be a slot file (3221225472 bytes; more than 16 MiB is never read)";
    const Case cases[] = {
        {"a read-only image",
         [](const Scratch& s) {
             const std::string image = slot_floppy(s);
             fs::permissions(image, fs::perms::owner_read | fs::perms::group_read);
             return image;
         },
         {"set", "PLACE", "1", "weapons.1.power=5"}, 1,
         "zkedit set: the backup SAVE1.old cannot be written (the image file is read-only); SAVE1.ZKN is unchanged\n"},
        {"a write-protected D88 image",
         [](const Scratch& s) {
             const std::string plain = slot_floppy(s);
             return wrap_d88(plain, s.path("game.d88"), 1024, {77, 2, 8}, true).file;
         },
         {"set", "PLACE", "1", "weapons.1.power=5"}, 1,
         "zkedit set: the backup SAVE1.old cannot be written (the image is write-protected); SAVE1.ZKN is unchanged\n"},
        {"a write-protected FDD image",
         [](const Scratch& s) {
             const std::string image = wrap_fdd(slot_floppy(s), s.path("game.fdd"), 1024, {77, 2, 8}).file;
             write_at(image, 0x88, {1, 0});
             return image;
         },
         {"set", "PLACE", "1", "weapons.1.power=5"}, 1,
         "zkedit set: the backup SAVE1.old cannot be written (the image is write-protected); SAVE1.ZKN is unchanged\n"},
        {"a D88 whose track table points into its header, at bytes that read as a sector ID",
         [](const Scratch& s) {
             const std::string image = wrap_d88(slot_floppy(s), s.path("game.d88"), 1024, {77, 2, 8}).file;
             write_at(image, 0x24, le32(1));
             write_at(image, 1, {0, 0, 1, 3, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x04});
             return image;
         },
         {"set", "PLACE", "1", "weapons.1.power=5"}, 1,
         "zkedit set: 'game.d88': D88 image: the header and the ID of sector C0 H0 R1 overlap\n"},
        {"size FFFFFFFFh, dump", sized(0xFFFFFFFF, false), {"dump", "PLACE", "1"}, 1, "zkedit dump: " + too_large + "\n"},
        {"size FFFFFFFFh, set", sized(0xFFFFFFFF, false), {"set", "PLACE", "1", "weapons.1.power=5"}, 1,
         "zkedit set: " + too_large + "\n"},
        {"size FFFFFFFFh, list", sized(0xFFFFFFFF, false), {"list", "PLACE"}, 0, listed,
         "1  SAVE1.ZKN  too large (4294967295 bytes)\n"},
        {"size FFFFFFFFh, history", sized(0xFFFFFFFF, true), {"history", "PLACE", "1"}, 0, "",
         "the slot file is too large\n"},
        {"size FFFFFFFFh, restore", sized(0xFFFFFFFF, true), {"restore", "PLACE", "1"}, 1,
         "zkedit restore: " + too_large + "; nothing written\n"},
        {"a size past the chain, dump", sized(5000, false), {"dump", "PLACE", "1"}, 1, "zkedit dump: " + damaged_chain},
        {"a size past the chain, set", sized(5000, false), {"set", "PLACE", "1", "weapons.1.power=5"}, 1,
         "zkedit set: " + damaged_chain},
        {"a size past the chain, list", sized(5000, false), {"list", "PLACE"}, 0, listed, "1  SAVE1.ZKN  damaged\n"},
        {"a size past the chain, restore", sized(5000, true), {"restore", "PLACE", "1"}, 1,
         "zkedit restore: " + damaged_chain.substr(0, damaged_chain.size() - 1) + "; nothing written\n"},
        {"a folder whose chain loops", looping, {"set", "PLACE", "1", "weapons.1.power=5"}, 1,
         "zkedit set: 'game.img': " + loop + "\n"},
        {"a folder whose chain loops, named", looping, {"list", "PLACE::/games/zk"}, 1,
         "zkedit list: 'game.img': the folder /games/zk in the image is damaged (its cluster chain loops or is broken)\n"},
        {"a boot sector that claims the next partition",
         [](const Scratch& s) {
             constexpr Geometry G{40, 8, 17};
             const std::string plain = s.path("plain");
             make_sparse(plain, uint64_t{G.cylinders} * 136 * 512);
             write_partition(plain, 512, 0, {0xA0, 0x81, 1, 0, 0, 19, "FIRST"});
             write_partition(plain, 512, 1, {0x20, 0x81, 20, 0, 0, 39, "SECOND"});
             mkfs(plain, 136 * 512, 512, 39 * 136, "-F 12 -s 4");
             put_slots(plain, 136 * 512, "/GAMES/ZK");
             return wrap_hdi(plain, s.path("game.img"), 512, G).file;
         },
         {"set", "PLACE", "1", "weapons.1.power=5"}, 1,
         "zkedit set: 'game.img': partition 1: the FAT file system runs past the end of its partition\n"},
        {"a sparse slot file of 3 GiB, list", sparse_folder, {"list", "PLACE"}, 0, "",
         "1  SAVE1.ZKN  too large (3221225472 bytes)\n"},
        {"a sparse slot file of 3 GiB, dump", sparse_folder, {"dump", "PLACE", "1"}, 1, "zkedit dump: " + sparse_large + "\n"},
        {"a sparse slot file of 3 GiB, history", sparse_folder, {"history", "PLACE", "1"}, 0, "",
         "the slot file is too large\n"},
        {"a sparse slot file of 3 GiB, restore", sparse_folder, {"restore", "PLACE", "1"}, 1,
         "zkedit restore: " + sparse_large + "; nothing written\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch s;
        const std::string place = c.make(s);
        const std::string image = fs::is_regular_file(place) ? place : place + "/SAVE1.ZKN";
        const uint64_t size = fs::file_size(image);
        const Bytes before = size < (64u << 20) ? read_file(image) : Bytes{};
        std::vector<std::string> args = c.args;
        for (std::string& a : args)
            if (a.rfind("PLACE", 0) == 0) a = fs::path(place).filename().string() + a.substr(5);
        const Outcome r = zkedit(s.dir, args);
        EXPECT_EQ(r.status, c.status) << r.err;
        std::string err = c.err;
        if (const size_t at = err.find("@DIR@"); at != std::string::npos) err.replace(at, 5, s.dir);
        EXPECT_EQ(r.err, err);
        EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
        EXPECT_EQ(fs::file_size(image), size);
        if (size < (64u << 20)) {
            EXPECT_EQ(read_file(image), before);
        }
        // Nothing over 16 MiB is ever kept in the history.
        std::error_code ec;
        for (const auto& e : fs::recursive_directory_iterator(s.path("state"), ec))
            if (e.is_regular_file()) {
                EXPECT_LT(e.file_size(), 1u << 20) << e.path();
            }
    }
}

// Two real zkedit processes writing into one image at once: each either writes its slot
// and backup whole or, finding the other's lock, writes nothing; fsck.fat never finds
// anything to mend.
TEST(Images, TwoWritersAtOnceLeaveTheImageWhole) {
    Scratch s;
    const std::string image = slot_floppy(s);
    for (int round = 1; round <= 8; ++round) {
        SCOPED_TRACE(round);
        const Bytes before[2] = {mget(image, 0, "/GAMES/ZK/SAVE1.ZKN"), mget(image, 0, "/GAMES/ZK/SAVE2.ZKN")};
        std::string script;
        for (int w = 1; w <= 2; ++w)
            script += "(XDG_STATE_HOME='" + s.path("state") + "' '" + ZKEDIT + "' set '" + image + "' " +
                      std::to_string(w) + " weapons.1.power=" + std::to_string(round) + " >/dev/null 2>'" +
                      s.path("err" + std::to_string(w)) + "'; echo $? >'" + s.path("status" + std::to_string(w)) +
                      "') & ";
        run(script + "wait");
        for (int w = 1; w <= 2; ++w) {
            const std::string slot = "/GAMES/ZK/SAVE" + std::to_string(w);
            std::ifstream status_file(s.path("status" + std::to_string(w)));
            int status = -1;
            status_file >> status;
            std::ifstream err_file(s.path("err" + std::to_string(w)));
            const std::string err{std::istreambuf_iterator<char>(err_file), {}};
            if (status == 0) {
                EXPECT_EQ(err, "");
                EXPECT_EQ(mget(image, 0, slot + ".OLD"), before[w - 1]);
                const Outcome got = zkedit(s.dir, {"get", image, std::to_string(w), "weapons.1.power"});
                EXPECT_EQ(got.out, std::to_string(round) + "\n");
            } else {
                EXPECT_EQ(status, 1);
                EXPECT_NE(err.find("in use by another zkedit"), std::string::npos) << err;
                EXPECT_EQ(mget(image, 0, slot + ".ZKN"), before[w - 1]);
            }
        }
        EXPECT_EQ(fsck_complaints(image, 0, 1261568), "");
    }
}

// The sample images ./run.sh writes beside the sample slots: parted reads the HDI's
// partition table, mtools the slots in both, fsck.fat finds nothing to mend, and zkedit
// lists the four slots in each; made again, they are kept as they are.
TEST(Images, TheSampleImagesHoldTheSampleSlotsAsOutsideToolsReadThem) {
    Scratch s;
    const char* tool = std::getenv("ZK_MAKE_SAMPLES");
    int status = -1;
    const std::string made = run("'" + std::string(tool ? tool : "zk_make_samples") + "' --images '" + s.dir + "'",
                                 &status);
    ASSERT_EQ(status, 0) << made;
    // The HDI's disk after its 4096-byte header; the D88's as floptool reads it.
    const Bytes hdi = read_file(s.path("sample.hdi"));
    ASSERT_GT(hdi.size(), 4096u);
    write_file(s.path("hdi.raw"), Bytes(hdi.begin() + 4096, hdi.end()));
    ASSERT_EQ(floptool_raw(s.path("sample.d88"), "d88", s.path("d88.raw")), "");
    const std::string table = run("parted -s -m '" + s.path("hdi.raw") + "' unit s print");
    EXPECT_NE(table.find("1:128s:10239s:10112s:fat16:MS-DOS 6.20:boot;"), std::string::npos) << table;
    struct Plain {
        std::string raw;
        uint64_t at, bytes;
    };
    for (const Plain& d : {Plain{s.path("hdi.raw"), 128 * 512, 10112 * 512}, Plain{s.path("d88.raw"), 0, 1261568}}) {
        SCOPED_TRACE(d.raw);
        for (const char* slot : SLOTS) EXPECT_EQ(mget(d.raw, d.at, std::string("/") + slot), read_file(sample(slot)));
        EXPECT_EQ(fsck_complaints(d.raw, d.at, d.bytes), "");
    }
    for (const char* image : {"sample.hdi", "sample.d88"}) {
        SCOPED_TRACE(image);
        const Outcome listed = zkedit(s.dir, {"list", image});
        EXPECT_EQ(listed.status, 0) << listed.err;
        EXPECT_NE(listed.out.find("3  SAVE3.ZKN  present"), std::string::npos) << listed.out;
    }
    const Bytes d88 = read_file(s.path("sample.d88"));
    EXPECT_EQ(run("'" + std::string(tool ? tool : "zk_make_samples") + "' --images '" + s.dir + "'"), "");
    EXPECT_EQ(test::byte_difference(read_file(s.path("sample.hdi")), hdi), "");
    EXPECT_EQ(test::byte_difference(read_file(s.path("sample.d88")), d88), "");
}

}  // namespace

// The real zkedit killed at each write into the image by strace (SIGKILL at the N-th
// pwrite64): the slot file and its backup, read back by mtools, are each old or new and
// whole, the slot new only after its backup, and fsck.fat finds at worst lost clusters.
// On a raw 2HD and on an FDD, whose sectors first written move to the file's end.
TEST(Images, ASaveKilledAtAnyWriteLeavesTheSlotAndItsBackupWhole) {
    if (std::system("strace -qq -o /dev/null true >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace cannot run here";
    struct Container {
        const char* name;
        std::function<std::string(const Scratch&)> make;   // the image
        bool fdd;
    };
    const Container containers[] = {
        {"raw 2HD", [](const Scratch& s) { return slot_floppy(s); }, false},
        {"FDD", [](const Scratch& s) { return wrap_fdd(slot_floppy(s), s.path("game.fdd"), 1024, {77, 2, 8}).file; },
         true},
    };
    for (const Container& c : containers) {
        SCOPED_TRACE(c.name);
        Scratch s;
        const std::string image = c.make(s);
        // A first save makes the backup, so that the one under test replaces both files.
        ASSERT_EQ(zkedit(s.dir, {"set", image, "1", "weapons.1.power=5"}).status, 0);
        const Bytes pristine = read_file(image);
        auto seen = [&](const std::string& file) {
            const std::string plain = s.path("plain");
            if (c.fdd) unwrap_fdd(image, plain);
            return mget(c.fdd ? plain : image, 0, "/GAMES/ZK/" + file);
        };
        auto fsck = [&] {
            if (c.fdd) unwrap_fdd(image, s.path("plain"));
            return fsck_complaints(c.fdd ? s.path("plain") : image, 0, 1261568);
        };
        const Bytes old_slot = seen("SAVE1.ZKN"), old_backup = seen("SAVE1.OLD");
        // Slot 2 copied over slot 1, a change in each of its clusters: once whole, its writes
        // counted, then killed at each of them. --force: no look for other writers, whose
        // walk through /proc is slow under strace.
        const std::string trace = s.path("trace");
        auto traced = [&](const std::string& inject) {
            write_file(image, pristine);
            return run("cd '" + s.dir + "' && XDG_STATE_HOME='" + s.path("state") +
                       "' ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" strace -qq -o '" + trace +
                       "' -e trace=pwrite64 " + inject + " '" + ZKEDIT + "' copy --force '" + image +
                       "' 2 1 >/dev/null 2>&1");
        };
        traced("");
        const Bytes new_slot = seen("SAVE1.ZKN");
        ASSERT_NE(new_slot, old_slot);
        EXPECT_EQ(seen("SAVE1.OLD"), old_slot);
        EXPECT_EQ(fsck(), "");
        std::ifstream lines(trace);
        int writes = 0;
        for (std::string line; std::getline(lines, line);) writes += line.find("pwrite64(") != std::string::npos;
        ASSERT_GT(writes, 4);
        for (int n = 1; n <= writes; ++n) {
            SCOPED_TRACE("killed at write " + std::to_string(n) + " of " + std::to_string(writes));
            traced("-e inject=pwrite64:signal=SIGKILL:when=" + std::to_string(n));
            const Bytes slot = seen("SAVE1.ZKN"), backup = seen("SAVE1.OLD");
            EXPECT_TRUE(backup == old_backup || backup == old_slot);
            EXPECT_TRUE(slot == old_slot || (slot == new_slot && backup == old_slot));
            const std::string complaints = fsck();
            EXPECT_EQ(fsck_serious(complaints), "") << complaints;
        }
    }
}

// An image with no room for a second copy of the slot: written in place only where the
// backup and the history hold what the file held, and said; otherwise refused as a full
// disk, nothing written.
TEST(Images, WithoutRoomForASecondCopyASlotIsWrittenInPlaceOnlyWhenItsBytesAreKept) {
    Scratch s;
    const std::string image = slot_floppy(s);
    ASSERT_EQ(zkedit(s.dir, {"set", image, "1", "weapons.1.power=5"}).status, 0);
    // Of 1221 clusters, 17 are taken (two folders, four slots and a backup of three
    // each): all but two filled, fewer than a slot's three.
    mput(image, 0, "/FILLER", Bytes((1221 - 17 - 2) * 1024, 0xAA));
    const Bytes before = read_file(image);
    const Bytes slot = mget(image, 0, "/GAMES/ZK/SAVE1.ZKN"), backup = mget(image, 0, "/GAMES/ZK/SAVE1.OLD");

    // A history that does not hold the backup's bytes: refused.
    const Outcome refused = zkedit(s.dir, {"set", image, "1", "weapons.1.power=6"}, "", s.path("other-state"));
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "zkedit set: the backup SAVE1.old cannot be written (the disk is full); SAVE1.ZKN is unchanged\n");
    EXPECT_EQ(read_file(image), before);

    const Outcome r = zkedit(s.dir, {"set", image, "1", "weapons.1.power=6"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err,
              "zkedit: the image has no room for a second copy of SAVE1.OLD, so it is written over in place; the "
              "history holds it as it was\n"
              "zkedit: the image has no room for a second copy of SAVE1.ZKN, so it is written over in place; "
              "SAVE1.old and the history hold it as it was\n");
    EXPECT_EQ(mget(image, 0, "/GAMES/ZK/SAVE1.OLD"), slot);
    EXPECT_EQ(zkedit(s.dir, {"get", image, "1", "weapons.1.power"}).out, "6\n");
    EXPECT_NE(mget(image, 0, "/GAMES/ZK/SAVE1.OLD"), backup);
    EXPECT_EQ(fsck_complaints(image, 0, 1261568), "");
}

// A host disk that has no room left (strace makes the write or flush fail with ENOSPC)
// is named as such, and the save leaves the slot as it was.
TEST(Images, AFullHostDiskIsSaidToBeFull) {
    if (std::system("strace -qq -o /dev/null true >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace cannot run here";
    struct Case {
        const char* name;
        bool image;
        const char* inject;
    };
    const Case cases[] = {
        {"an image, its first write", true, "pwrite64:error=ENOSPC:when=1"},
        {"an image, its first flush", true, "fdatasync:error=ENOSPC:when=1"},
        {"a folder, the backup's flush", false, "fsync:error=ENOSPC:when=1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch s;
        std::string place = s.path("saves");
        if (c.image) {
            place = slot_floppy(s);
        } else {
            fs::create_directory(place);
            for (const char* slot : SLOTS) fs::copy_file(sample(slot), place + "/" + slot);
        }
        auto slot = [&] { return c.image ? mget(place, 0, "/GAMES/ZK/SAVE1.ZKN") : read_file(place + "/SAVE1.ZKN"); };
        const Bytes before = slot();
        const std::string command = "cd '" + s.dir + "' && XDG_STATE_HOME='" + s.path("state") +
                                    "' ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" strace -qq -o "
                                    "/dev/null -e inject=" + c.inject + " '" + ZKEDIT + "' set --force '" + place +
                                    "' 1 weapons.1.power=5 >/dev/null 2>'" + s.path("err") + "'";
        int status = 0;
        run("(" + command + ")", &status);
        const Bytes err = read_file(s.path("err"));
        EXPECT_EQ(status, 1);
        EXPECT_EQ(std::string(err.begin(), err.end()),
                  "zkedit set: the backup SAVE1.old cannot be written (no room is left on the disk that holds it); "
                  "SAVE1.ZKN is unchanged\n");
        EXPECT_EQ(slot(), before);
        if (c.image) {
            EXPECT_EQ(mdir(place, 0, "/GAMES/ZK").find("OLD"), std::string::npos);
            EXPECT_EQ(fsck_complaints(place, 0, 1261568), "");
        }
    }
}
