// FAT12 and FAT16 volumes inside images, made by mkfs.fat and filled by mtools: files are
// found and read, overwritten in their own clusters and created with clusters and an
// entry, and fsck.fat finds nothing to mend afterwards, even when a write stops part-way.
#include <filesystem>
#include <functional>
#include <sstream>

#include <gtest/gtest.h>

#include "disk_fixture.h"
#include "storage/image/device.h"
#include "storage/image/fat.h"
#include "storage/image/partition.h"

namespace {

namespace fs = std::filesystem;
using namespace disktest;
using namespace pc98::disk;

constexpr uint32_t SLOT = 2326;
constexpr DosStamp STAMP{0x6000, 0x5A21};

// An image under test, and where mtools and fsck see its file system.
struct TestImage {
    std::string file;                 // what open_image opens
    uint64_t volume_offset = 0;       // of the boot sector on the disk
    uint64_t volume_bytes = 0;
    uint32_t sector_size = 0;
    std::optional<Wrapped> wrapped;   // sector-ID formats: checked through the plain disk
    uint64_t header = 0;              // linear formats: bytes before sector 0
    std::string plain;

    // The file and offset for mtools and fsck, brought up to date.
    std::pair<std::string, uint64_t> checked() const {
        if (!wrapped) return {file, header + volume_offset};
        unwrap(*wrapped, sector_size, plain);
        return {plain, volume_offset};
    }
    std::string fsck() const {
        const auto [f, at] = checked();
        return fsck_complaints(f, at, volume_bytes);
    }
    Bytes get(const std::string& path) const {
        const auto [f, at] = checked();
        return mget(f, at, path);
    }
    std::string dir(const std::string& folder) const {
        const auto [f, at] = checked();
        return mdir(f, at, folder);
    }
};

// The slot files every configuration holds: a folder \GAMES\ZK with a slot file, one
// stored under a lower-case name (mtools adds a long-name entry), and a file in the root.
void fill(const std::string& plain, uint64_t offset) {
    mmd(plain, offset, "/GAMES");
    mmd(plain, offset, "/GAMES/ZK");
    mput(plain, offset, "/README.TXT", text("hello"));
    mput(plain, offset, "/GAMES/ZK/SAVE0.ZKN", random_bytes(SLOT, 1));
    mput(plain, offset, "/GAMES/ZK/save1.zkn", random_bytes(SLOT, 2));
}

TestImage floppy(const Scratch& s, bool d88) {
    TestImage t;
    t.plain = s.path("plain");
    t.sector_size = 1024;
    t.volume_bytes = 1261568;
    make_sparse(t.plain, t.volume_bytes);
    mkfs(t.plain, 0, 1024, 1232, "-F 12 -s 1 -r 192 -f 2 -M 0xFE");
    fill(t.plain, 0);
    if (d88) {
        t.wrapped = wrap_d88(t.plain, s.path("image"), 1024, {77, 2, 8});
        t.file = t.wrapped->file;
    } else {
        t.file = t.plain;
    }
    return t;
}

// A hard disk with its DOS partition at cylinder 1, wrapped in a linear format.
TestImage hard_disk(const Scratch& s, uint32_t sector_size, Geometry g, uint32_t logical, uint32_t sectors,
                    const std::string& options, bool thd) {
    TestImage t;
    t.plain = s.path("plain");
    t.sector_size = sector_size;
    t.volume_offset = uint64_t{g.heads} * g.sectors * sector_size;
    t.volume_bytes = uint64_t{sectors} * logical;
    make_sparse(t.plain, uint64_t{g.cylinders} * g.heads * g.sectors * sector_size);
    write_partition(t.plain, sector_size, 0, {0xA0, 0x91, 1, 0, 0, static_cast<uint16_t>(g.cylinders - 1)});
    mkfs(t.plain, t.volume_offset, logical, sectors, options);
    fill(t.plain, t.volume_offset);
    const Wrapped w = thd ? wrap_thd(t.plain, s.path("image")) : wrap_hdi(t.plain, s.path("image"), sector_size, g);
    t.file = w.file;
    t.header = w.sector_offsets[0];
    return t;
}

struct Config {
    const char* name;
    std::function<TestImage(const Scratch&)> make;
};

const Config CONFIGS[] = {
    {"raw 2HD floppy, FAT12", [](const Scratch& s) { return floppy(s, false); }},
    {"D88 floppy, FAT12", [](const Scratch& s) { return floppy(s, true); }},
    {"HDI of 512-byte sectors, FAT16 of 2048", [](const Scratch& s) {
         return hard_disk(s, 512, {181, 8, 17}, 2048, 5120, "-F 16 -s 1", false);
     }},
    {"THD of 256-byte sectors, FAT12 of 1024", [](const Scratch& s) {
         return hard_disk(s, 256, {20, 8, 33}, 1024, 19 * 66, "-F 12 -s 1", true);
     }},
};

struct Opened {
    SectorDevice device;
    FatVolume volume;
};

// The image's device and volume, found as the program finds them.
std::unique_ptr<Opened> open(const TestImage& t) {
    std::string error;
    auto device = open_image(t.file, 1, error);
    EXPECT_TRUE(device) << error;
    if (!device) return nullptr;
    auto o = std::make_unique<Opened>(Opened{std::move(*device), {}});
    uint64_t offset = 0;
    if (!o->device.layout.floppy) {
        const auto entries = read_partition_table(o->device);
        EXPECT_FALSE(entries.empty());
        if (entries.empty()) return nullptr;
        offset = partition_boot_offset(o->device, entries[0], partition_geometry(o->device, entries)).value_or(0);
        EXPECT_EQ(offset, t.volume_offset);
    }
    auto volume = fat_mount(o->device, offset, error);
    EXPECT_TRUE(volume) << error;
    if (!volume) return nullptr;
    o->volume = std::move(*volume);
    o->volume.device = &o->device;
    return o;
}

Bytes read_whole(FatVolume& v, const FatEntry& f) {
    Bytes bytes(f.size + 10);
    const int32_t n = fat_read(v, f, 0, bytes.data(), static_cast<uint32_t>(bytes.size()));
    bytes.resize(n < 0 ? 0 : static_cast<size_t>(n));
    return bytes;
}

size_t bytes_changed(const Bytes& a, const Bytes& b, uint64_t skip_from, uint64_t skip_to) {
    size_t n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] != b[i] && !(i >= skip_from && i < skip_to);
    return n + (a.size() > b.size() ? a.size() - b.size() : b.size() - a.size());
}

TEST(FatVolume, FilesAreFoundReadAndListedWithoutRegardToCase) {
    for (const Config& c : CONFIGS) {
        SCOPED_TRACE(c.name);
        Scratch s;
        const TestImage t = c.make(s);
        auto o = open(t);
        ASSERT_TRUE(o);
        for (const char* path : {"\\GAMES\\ZK", "/games/zk", "games\\Zk\\", "\\.\\GAMES\\ZK"}) {
            SCOPED_TRACE(path);
            const auto folder = fat_folder(o->volume, path);
            ASSERT_TRUE(folder);
            const auto slot0 = fat_find(o->volume, *folder, "save0.zkn");
            const auto slot1 = fat_find(o->volume, *folder, "SAVE1.ZKN");
            ASSERT_TRUE(slot0 && slot1);
            EXPECT_EQ(read_whole(o->volume, *slot0), random_bytes(SLOT, 1));
            EXPECT_EQ(read_whole(o->volume, *slot1), random_bytes(SLOT, 2));
            EXPECT_EQ(fat_find(o->volume, *folder, "SAVE2.ZKN"), std::nullopt);
        }
        for (const char* missing : {"\\GAMES\\ZX", "\\README.TXT", "\\GAMES\\ZK\\SAVE0.ZKN", "\\.."})
            EXPECT_EQ(fat_folder(o->volume, missing), std::nullopt) << missing;
        const auto root = fat_list(o->volume, ROOT);
        ASSERT_TRUE(root);
        std::vector<std::string> names;
        for (const FatEntry& e : *root) names.push_back(e.dos_name());
        EXPECT_EQ(names, (std::vector<std::string>{"GAMES", "README.TXT"}));
        const auto zk = fat_list(o->volume, *fat_folder(o->volume, "GAMES/ZK"));
        ASSERT_TRUE(zk);
        names.clear();
        for (const FatEntry& e : *zk) names.push_back(e.dos_name());
        EXPECT_EQ(names, (std::vector<std::string>{"SAVE0.ZKN", "SAVE1.ZKN"}));
        // A read from the middle, and one past the end.
        const auto slot0 = fat_find(o->volume, *fat_folder(o->volume, "GAMES/ZK"), "SAVE0.ZKN");
        Bytes middle(3000);
        EXPECT_EQ(fat_read(o->volume, *slot0, 2000, middle.data(), 3000), SLOT - 2000);
        const Bytes whole = random_bytes(SLOT, 1);
        EXPECT_EQ(Bytes(middle.begin(), middle.begin() + (SLOT - 2000)), Bytes(whole.begin() + 2000, whole.end()));
        EXPECT_EQ(fat_read(o->volume, *slot0, SLOT, middle.data(), 10), 0);
    }
}

TEST(FatVolume, AnOverwriteStaysInTheFilesClustersAndABackupGetsItsOwn) {
    for (const Config& c : CONFIGS) {
        SCOPED_TRACE(c.name);
        Scratch s;
        const TestImage t = c.make(s);
        auto o = open(t);
        ASSERT_TRUE(o);
        const uint32_t folder = *fat_folder(o->volume, "\\GAMES\\ZK");
        auto slot = fat_find(o->volume, folder, "SAVE0.ZKN");
        ASSERT_TRUE(slot);

        // In place: the new bytes and the entry's stamp, nothing else.
        const Bytes before = read_file(t.file);
        const Bytes edited = random_bytes(SLOT, 3);
        ASSERT_EQ(fat_write(o->volume, *slot, 0, edited.data(), SLOT, STAMP), int32_t(SLOT));
        const Bytes after = read_file(t.file);
        const uint64_t entry = t.wrapped ? 0 : t.header + slot->entry_offset;
        EXPECT_LE(bytes_changed(before, after, entry, entry + 32), SLOT);
        EXPECT_EQ(t.get("/GAMES/ZK/SAVE0.ZKN"), edited);
        EXPECT_EQ(t.fsck(), "");

        // A new backup: clusters, both FAT copies and an entry with date and time.
        auto backup = fat_create(o->volume, folder, "SAVE0.old");
        ASSERT_TRUE(backup);
        const Bytes loaded = random_bytes(SLOT, 1);
        ASSERT_EQ(fat_write(o->volume, *backup, 0, loaded.data(), SLOT, STAMP), int32_t(SLOT));
        EXPECT_EQ(t.get("/GAMES/ZK/SAVE0.OLD"), loaded);
        EXPECT_NE(t.dir("/GAMES/ZK").find("SAVE0    OLD      2326 2025-01-01  12:00"), std::string::npos)
            << t.dir("/GAMES/ZK");
        EXPECT_EQ(t.fsck(), "");

        // Written again, the backup keeps its clusters: the free space stays.
        const std::string listing = t.dir("/");
        auto again = fat_find(o->volume, folder, "save0.OLD");
        ASSERT_TRUE(again);
        ASSERT_EQ(fat_write(o->volume, *again, 0, edited.data(), SLOT, STAMP), int32_t(SLOT));
        EXPECT_EQ(t.dir("/"), listing);
        EXPECT_EQ(t.get("/GAMES/ZK/SAVE0.OLD"), edited);
        EXPECT_EQ(t.fsck(), "");
    }
}

// The write of a new file stopped at each of its device writes in turn (a crash, a
// failing disk): the file system is consistent every time (at worst clusters are lost),
// and the file, when it is there, is whole.
TEST(FatVolume, AWriteStoppedAnywhereLeavesAConsistentFileSystem) {
    for (const Config& c : CONFIGS) {
        SCOPED_TRACE(c.name);
        Scratch s;
        const TestImage pristine = c.make(s);
        const Bytes original = read_file(pristine.file);
        const Bytes data = random_bytes(SLOT, 4);
        for (uint64_t stop = 1;; ++stop) {
            SCOPED_TRACE(stop);
            write_file(pristine.file, original);
            auto o = open(pristine);
            ASSERT_TRUE(o);
            const uint32_t folder = *fat_folder(o->volume, "\\GAMES\\ZK");
            auto backup = fat_create(o->volume, folder, "SAVE0.OLD");
            ASSERT_TRUE(backup);
            o->device.fail_countdown = stop;
            const int32_t r = fat_write(o->volume, *backup, 0, data.data(), SLOT, STAMP);
            const std::string complaints = pristine.fsck();
            EXPECT_EQ(fsck_serious(complaints), "") << complaints;
            if (r == int32_t(SLOT)) {
                EXPECT_EQ(pristine.get("/GAMES/ZK/SAVE0.OLD"), data);
                break;
            }
            EXPECT_EQ(r, -1);
            EXPECT_EQ(pristine.dir("/GAMES/ZK").find("SAVE0    OLD"), std::string::npos);
            ASSERT_LT(stop, 20u);
        }
    }
}

TEST(FatVolume, AFullSubfolderGrowsByACluster) {
    Scratch s;
    const TestImage t = floppy(s, false);
    // A cluster of 1024 bytes holds 32 entries: ".", "..", SAVE0.ZKN, save1.zkn with its
    // long name, and 27 more fill it.
    for (int i = 2; i < 29; ++i) mput(t.plain, 0, "/GAMES/ZK/F" + std::to_string(i), text("x"));
    auto o = open(t);
    ASSERT_TRUE(o);
    const uint32_t folder = *fat_folder(o->volume, "GAMES\\ZK");
    auto made = fat_create(o->volume, folder, "SAVE0.OLD");
    ASSERT_TRUE(made);
    const Bytes data = random_bytes(SLOT, 5);
    ASSERT_EQ(fat_write(o->volume, *made, 0, data.data(), SLOT, STAMP), int32_t(SLOT));
    EXPECT_EQ(t.get("/GAMES/ZK/SAVE0.OLD"), data);
    EXPECT_NE(t.dir("/GAMES/ZK").find("32 files"), std::string::npos) << t.dir("/GAMES/ZK");
    EXPECT_EQ(t.fsck(), "");
    EXPECT_TRUE(fat_find(o->volume, folder, "F28"));
}

TEST(FatVolume, WritesThatCannotBeCarriedOutChangeNothing) {
    Scratch s;
    const TestImage t = floppy(s, false);
    // Fill the disk but for one cluster: 9 of its 1221 clusters are taken.
    mput(t.plain, 0, "/FILLER", Bytes((1221 - 9 - 1) * 1024, 0xAA));
    auto o = open(t);
    ASSERT_TRUE(o);
    const Bytes before = read_file(t.file);
    const uint32_t folder = *fat_folder(o->volume, "GAMES/ZK");
    const Bytes data = random_bytes(SLOT, 6);

    struct Refused {
        const char* name;
        std::function<int32_t()> write;
    };
    const Refused refused[] = {
        {"new file on a full disk", [&] {
             auto f = fat_create(o->volume, folder, "SAVE0.OLD");
             return f ? fat_write(o->volume, *f, 0, data.data(), SLOT, STAMP) : -2;
         }},
        {"growing a file on a full disk", [&] {
             auto f = fat_find(o->volume, folder, "SAVE0.ZKN");
             return f ? fat_write(o->volume, *f, SLOT, data.data(), SLOT, STAMP) : -2;
         }},
    };
    for (const Refused& r : refused) {
        EXPECT_EQ(r.write(), -1) << r.name;
        EXPECT_EQ(read_file(t.file), before) << r.name;
    }
    EXPECT_EQ(t.fsck(), "");
    for (const char* bad : {"", ".", "TOOLONGNAME.ZKN", "A.ZKNX", "A?.ZKN", "A.B.C", "NAME.", "\x83"})
        EXPECT_EQ(fat_create(o->volume, folder, bad), std::nullopt) << bad;
}

TEST(FatVolume, ShiftJisNamesFoldOnlyAsciiLettersAnd05hStandsForE5h) {
    Scratch s;
    const TestImage t = floppy(s, false);
    // 83h 61h is a katakana whose trail byte is 'a'; 83h 41h another whose trail is 'A'.
    mput(t.plain, 0, "/X1.ZKN", text("kana"));
    mput(t.plain, 0, "/X2.ZKN", text("e5"));
    {
        // Rename them by hand: the stored name bytes, as DOS would have written them.
        auto o = open(t);
        ASSERT_TRUE(o);
        const auto x1 = fat_find(o->volume, ROOT, "X1.ZKN"), x2 = fat_find(o->volume, ROOT, "X2.ZKN");
        ASSERT_TRUE(x1 && x2);
        write_at(t.file, x1->entry_offset, {0x83, 0x61});
        write_at(t.file, x2->entry_offset, {0x05, 0x40});
    }
    auto o = open(t);
    ASSERT_TRUE(o);
    EXPECT_EQ(read_whole(o->volume, *fat_find(o->volume, ROOT, "\x83\x61.zkn")), text("kana"));
    EXPECT_EQ(fat_find(o->volume, ROOT, "\x83\x41.ZKN"), std::nullopt);
    const auto e5 = fat_find(o->volume, ROOT, "\xE5\x40.zkn");
    ASSERT_TRUE(e5);
    EXPECT_EQ(e5->dos_name(), "\xE5\x40.ZKN");
    EXPECT_EQ(read_whole(o->volume, *e5), text("e5"));

    // Created: ASCII letters in upper case, the trail byte kept, E5h stored as 05h.
    auto made = fat_create(o->volume, ROOT, "\xE5\x61x.o\x83\x61");
    ASSERT_TRUE(made);
    ASSERT_TRUE(fat_store_entry(o->volume, *made, STAMP));
    const Bytes stored = read_at(t.file, made->entry_offset, 11);
    EXPECT_EQ(stored, (Bytes{0x05, 0x61, 'X', ' ', ' ', ' ', ' ', ' ', 'O', 0x83, 0x61}));
    EXPECT_EQ(t.fsck(), "");
}

TEST(FatVolume, ADamagedChainIsAnErrorNotACrash) {
    struct Damage {
        const char* name;
        uint16_t next;   // what the file's first FAT entry is made to say
    };
    for (const Damage d : {Damage{"loop", 0}, Damage{"free cluster in the chain", 0xFFFF},
                           Damage{"past the last cluster", 0x0FF0}, Damage{"bad cluster", 0x0FF7}}) {
        SCOPED_TRACE(d.name);
        Scratch s;
        const TestImage t = floppy(s, false);
        auto o = open(t);
        ASSERT_TRUE(o);
        auto slot = fat_find(o->volume, *fat_folder(o->volume, "GAMES/ZK"), "SAVE0.ZKN");
        ASSERT_TRUE(slot);
        const uint32_t c = slot->first_cluster;
        const uint16_t value = d.next == 0 ? static_cast<uint16_t>(c) : d.next == 0xFFFF ? 0 : d.next;
        // FAT12 entry of cluster c in both copies.
        for (uint32_t copy = 0; copy < 2; ++copy) {
            const uint64_t at = o->volume.fat_offset + copy * o->volume.bpb.sectors_per_fat * 1024 + c * 3 / 2;
            Bytes pair = read_at(t.file, at, 2);
            uint16_t word = static_cast<uint16_t>(pair[0] | pair[1] << 8);
            word = c & 1 ? static_cast<uint16_t>((word & 0x000F) | value << 4) : static_cast<uint16_t>((word & 0xF000) | value);
            write_at(t.file, at, {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8)});
        }
        auto damaged = open(t);
        ASSERT_TRUE(damaged);
        auto f = fat_find(damaged->volume, *fat_folder(damaged->volume, "GAMES/ZK"), "SAVE0.ZKN");
        ASSERT_TRUE(f);
        const Bytes before = read_file(t.file);
        Bytes out(SLOT);
        EXPECT_EQ(fat_read(damaged->volume, *f, 0, out.data(), SLOT), -1);
        EXPECT_EQ(damaged->volume.fault, FatFault::damaged);
        EXPECT_EQ(fat_write(damaged->volume, *f, 0, out.data(), SLOT, STAMP), -1);
        EXPECT_EQ(damaged->volume.fault, FatFault::damaged);
        EXPECT_EQ(read_file(t.file), before);
    }
}

TEST(FatVolume, WhatAnotherProgramWroteSinceACallIsSeenByTheNextAndNeverWrittenOver) {
    Scratch s;
    const TestImage t = floppy(s, false);
    auto o = open(t);
    ASSERT_TRUE(o);
    FatVolume& v = o->volume;
    const uint32_t zk = *fat_folder(v, "GAMES/ZK");
    ASSERT_TRUE(fat_list(v, zk));   // the FAT and the folder as they were
    // mtools adds a file in the folder's first free entry and the first free clusters.
    const Bytes game = random_bytes(5000, 9);
    mput(t.file, 0, "/GAMES/ZK/GAME.DAT", game);
    auto made = fat_create(v, zk, "SAVE0.OLD");
    ASSERT_TRUE(made);
    const Bytes backup = random_bytes(SLOT, 3);
    ASSERT_EQ(fat_write(v, *made, 0, backup.data(), SLOT, STAMP), static_cast<int32_t>(SLOT));
    EXPECT_EQ(t.fsck(), "");
    EXPECT_EQ(t.get("/GAMES/ZK/GAME.DAT"), game);
    EXPECT_EQ(t.get("/GAMES/ZK/SAVE0.OLD"), backup);

    // A created file's entry slot taken meanwhile: nothing of the file is written.
    auto late = fat_create(v, zk, "SAVE1.OLD");
    ASSERT_TRUE(late);
    const Bytes other = random_bytes(4000, 10);
    mput(t.file, 0, "/GAMES/ZK/OTHER.DAT", other);
    const Bytes before = read_file(t.file);
    EXPECT_EQ(fat_write(v, *late, 0, backup.data(), SLOT, STAMP), -1);
    EXPECT_EQ(v.fault, FatFault::changed);
    EXPECT_EQ(read_file(t.file), before);
    EXPECT_EQ(t.get("/GAMES/ZK/OTHER.DAT"), other);

    // A file deleted meanwhile, its entry taken by another: the entry is not rewritten.
    auto slot = fat_find(v, zk, "SAVE0.ZKN");
    ASSERT_TRUE(slot);
    mdel(t.file, 0, "/GAMES/ZK/SAVE0.ZKN");
    mput(t.file, 0, "/GAMES/ZK/NEW.DAT", game);
    const Bytes kept = read_file(t.file);
    EXPECT_EQ(fat_write(v, *slot, 0, backup.data(), SLOT, STAMP), -1);
    EXPECT_EQ(v.fault, FatFault::changed);
    EXPECT_EQ(read_file(t.file), kept);
    EXPECT_EQ(t.fsck(), "");
}

}  // namespace
