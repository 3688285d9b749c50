// A disk image as the volume of the DOS file services: which partition and folder an
// image opens at, and files read, replaced and created through the volume, checked by
// mtools and fsck.fat.
#include <filesystem>

#include <gtest/gtest.h>

#include "disk_fixture.h"
#include "storage/image/image_volume.h"
#include "storage/image/fat.h"
#include "storage/image/formats.h"

namespace {

namespace fs = std::filesystem;
using namespace disktest;
using pc98::disk::ImageChoice;
using pc98::disk::open_image_volume;

bool is_slot(const std::string& name) {
    return name.size() == 9 && name.compare(0, 4, "SAVE") == 0 && name[4] >= '0' && name[4] <= '9' &&
           name.compare(5, 4, ".ZKN") == 0;
}

// A 2HD floppy holding the given files (DOS paths; folders are made as needed).
std::string made_floppy(const Scratch& s, const std::vector<std::string>& files) {
    const std::string image = s.path("floppy.img");
    make_sparse(image, 1261568);
    mkfs(image, 0, 1024, 1232, "-F 12 -s 1 -r 192");
    std::vector<std::string> made;
    for (const std::string& f : files) {
        for (size_t slash = f.find('/', 1); slash != std::string::npos; slash = f.find('/', slash + 1)) {
            const std::string folder = f.substr(0, slash);
            if (std::find(made.begin(), made.end(), folder) == made.end()) {
                mmd(image, 0, folder);
                made.push_back(folder);
            }
        }
        mput(image, 0, f, random_bytes(2326, static_cast<uint32_t>(f.size())));
    }
    return image;
}

TEST(ImageVolume, TheFolderIsTheOneThatHoldsSlotFiles) {
    struct Case {
        const char* name;
        std::vector<std::string> files;
        std::optional<std::string> asked;
        const char* folder;   // nullptr: a usage error holding `error`
        const char* error;
    };
    const Case cases[] = {
        {"slot files in the root and a folder", {"/SAVE0.ZKN", "/GAMES/SAVE1.ZKN"}, {}, "\\", ""},
        {"one folder", {"/README.TXT", "/GAMES/ZK/save3.zkn", "/GAMES/OTHER.DAT"}, {}, "\\GAMES\\ZK", ""},
        {"none", {"/GAMES/README.TXT"}, {}, "\\", ""},
        {"several", {"/A/SAVE0.ZKN", "/B/C/SAVE1.ZKN"}, {}, nullptr,
         "slot files in several folders (\\A, \\B\\C); name one as IMAGE::FOLDER"},
        {"asked, any case", {"/A/SAVE0.ZKN", "/B/C/SAVE1.ZKN"}, "/b/c", "\\B\\C", ""},
        {"asked with backslashes", {"/A/SAVE0.ZKN"}, "\\A\\", "\\A", ""},
        {"asked root", {"/A/SAVE0.ZKN"}, "\\", "\\", ""},
        {"asked, missing", {"/A/SAVE0.ZKN"}, "/GAMES", nullptr, "no folder '/GAMES' in the image"},
        {"asked, a file", {"/A/SAVE0.ZKN"}, "/A/SAVE0.ZKN", nullptr, "no folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch s;
        const std::string image = made_floppy(s, c.files);
        ImageChoice choice;
        choice.folder = c.asked;
        const auto opened = open_image_volume(image, choice, is_slot);
        if (!c.folder) {
            EXPECT_FALSE(opened.volume);
            EXPECT_TRUE(opened.usage);
            EXPECT_NE(opened.error.find(c.error), std::string::npos) << opened.error;
            continue;
        }
        ASSERT_TRUE(opened.volume) << opened.error;
        EXPECT_EQ(opened.volume->folder(), c.folder);
        EXPECT_EQ(opened.volume->origin(""), image + "::" + c.folder);
    }
}

TEST(ImageVolume, ThePartitionIsTheFirstDosOneWithSlotFilesUnlessChosen) {
    Scratch s;
    // Partition 1 without slot files, 2 of another system, 3 with a slot file, 4 whose
    // boot sector is no FAT.
    const std::string plain = s.path("plain");
    constexpr pc98::disk::Geometry G{60, 8, 17};
    make_sparse(plain, uint64_t{G.cylinders} * 136 * 512);
    write_partition(plain, 512, 0, {0xA0, 0x81, 1, 0, 0, 19, "FIRST"});
    write_partition(plain, 512, 1, {0x14, 0x81, 20, 0, 0, 29, "OTHER"});
    write_partition(plain, 512, 2, {0x20, 0x81, 30, 0, 0, 49, "SAVES"});
    write_partition(plain, 512, 3, {0x20, 0x81, 50, 0, 0, 59, "BROKEN"});
    mkfs(plain, 136 * 512, 512, 19 * 136, "-F 12 -s 4");
    mkfs(plain, 30 * 136 * 512, 1024, 20 * 68, "-F 12 -s 1");
    mput(plain, 136 * 512, "/README.TXT", text("first"));
    mmd(plain, 30 * 136 * 512, "/ZK");
    mput(plain, 30 * 136 * 512, "/ZK/SAVE2.ZKN", random_bytes(2326, 9));
    const std::string image = wrap_hdi(plain, s.path("disk.hdi"), 512, G).file;

    // The origin (the history's name of the place) names a partition other than the first.
    struct Case {
        uint32_t partition;
        uint32_t expected;   // 0: an error holding `error`
        const char* folder;
        const char* error;
        bool usage;
        const char* origin = "";   // after the image's path
    };
    const Case cases[] = {
        {0, 3, "\\ZK", "", false, "::\\ZK (partition 3)"},
        {1, 1, "\\", "", false, "::\\"},
        {3, 3, "\\ZK", "", false, "::\\ZK (partition 3)"},
        {2, 0, "", "partition 2 is not a DOS FAT partition", true},
        {4, 0, "", "partition 4 holds no FAT file system", false},
        {5, 0, "", "no partition 5 (partitions: 1 DOS, 2 other, 3 DOS, 4 DOS)", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.partition);
        ImageChoice choice;
        choice.partition = c.partition;
        const auto opened = open_image_volume(image, choice, is_slot);
        if (c.expected == 0) {
            EXPECT_FALSE(opened.volume);
            EXPECT_EQ(opened.error, c.error);
            EXPECT_EQ(opened.usage, c.usage);
            continue;
        }
        ASSERT_TRUE(opened.volume) << opened.error;
        EXPECT_EQ(opened.volume->disk().partition, c.expected);
        EXPECT_EQ(opened.volume->folder(), c.folder);
        EXPECT_EQ(opened.volume->origin(""), fs::canonical(image).string() + c.origin);
    }
    // With the first entry another system's, the first DOS partition is the one named by
    // none.
    write_partition(plain, 512, 0, {0x14, 0x81, 1, 0, 0, 19, "OTHER"});
    const std::string other_first = wrap_hdi(plain, s.path("other.hdi"), 512, G).file;
    ImageChoice first;
    first.partition = 3;
    const auto opened = open_image_volume(other_first, first, is_slot);
    ASSERT_TRUE(opened.volume) << opened.error;
    EXPECT_EQ(opened.volume->origin(""), fs::canonical(other_first).string() + "::\\ZK");
}

// Two D88 disks in one file, each with its file system: --disk picks one, and the origin
// names a disk other than the first.
TEST(ImageVolume, TheDiskOfADoubleD88IsChosenAndNamedInTheOrigin) {
    Scratch s;
    constexpr pc98::disk::Geometry G{77, 2, 8};
    Bytes both;
    for (int disk = 1; disk <= 2; ++disk) {
        const std::string plain = s.path("plain" + std::to_string(disk));
        make_sparse(plain, 1261568);
        mkfs(plain, 0, 1024, 1232, "-F 12 -s 1 -r 192");
        mput(plain, 0, "/SAVE" + std::to_string(disk) + ".ZKN", random_bytes(2326, disk));
        const Bytes one = read_file(wrap_d88(plain, s.path("disk" + std::to_string(disk)), 1024, G).file);
        both.insert(both.end(), one.begin(), one.end());
    }
    const std::string image = s.path("two.d88");
    write_file(image, both);
    for (const uint32_t disk : {1u, 2u}) {
        SCOPED_TRACE(disk);
        ImageChoice choice;
        choice.disk = disk;
        const auto opened = open_image_volume(image, choice, is_slot);
        ASSERT_TRUE(opened.volume) << opened.error;
        const std::string slot = "SAVE" + std::to_string(disk) + ".ZKN";
        EXPECT_TRUE(opened.volume->find("", slot, false)) << slot;
        EXPECT_EQ(opened.volume->origin(""), fs::canonical(image).string() + (disk == 1 ? "::\\" : "::\\ (disk 2)"));
    }
}

// DOS partitions are 20h (data) and 21h-2Fh (system, as DOS's installer writes them), bit 7
// set when bootable; FAT12 or FAT16 in the second byte's low bits (01h, 11h, 21h).
TEST(ImageVolume, BootableAndSystemDosPartitionsAreTakenOtherSystemsAreNot) {
    Scratch s;
    const std::string plain = s.path("plain");
    constexpr pc98::disk::Geometry G{20, 8, 17};
    make_sparse(plain, uint64_t{G.cylinders} * 136 * 512);
    mkfs(plain, 136 * 512, 1024, 19 * 68, "-F 12 -s 1");
    mmd(plain, 136 * 512, "/ZK");
    mput(plain, 136 * 512, "/ZK/SAVE4.ZKN", random_bytes(2326, 4));
    struct Case {
        uint8_t system, type;
        bool fat;
    };
    std::vector<Case> cases;
    for (const uint8_t system : {0x20, 0xA0, 0x21, 0xA1, 0x2F, 0xAF})
        for (const uint8_t type : {0x81, 0x91, 0xA1, 0x01}) cases.push_back({system, type, true});
    for (const Case other : {Case{0x14, 0x81, false}, Case{0x00, 0x81, false}, Case{0xA1, 0x44, false},
                             Case{0xA1, 0x61, false}, Case{0xA1, 0x31, false}, Case{0x30, 0x81, false},
                             Case{0x1F, 0x81, false}})
        cases.push_back(other);
    for (const Case& c : cases) {
        for (const bool hdi : {false, true}) {
            SCOPED_TRACE(testing::Message() << std::hex << int(c.system) << " " << int(c.type)
                                            << (hdi ? " in an HDI" : " on a raw disk"));
            write_partition(plain, 512, 0, {c.system, c.type, 1, 0, 0, 19, "MS-DOS 6.20"});
            const std::string image = hdi ? wrap_hdi(plain, s.path("disk.hdi"), 512, G).file : plain;
            const auto opened = open_image_volume(image, {}, is_slot);
            if (c.fat) {
                ASSERT_TRUE(opened.volume) << opened.error;
                EXPECT_EQ(opened.volume->disk().partition, 1u);
                EXPECT_EQ(opened.volume->folder(), "\\ZK");
            } else {
                EXPECT_FALSE(opened.volume);
                // A raw disk is known by a DOS partition only.
                EXPECT_EQ(opened.error, hdi ? "no DOS partition with a FAT file system"
                                            : pc98::disk::unknown_format_error());
            }
        }
    }
}

// Text as UTF-8 bytes: this file's plain literals are compiled to Shift-JIS.
std::string u8s(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// Folder names are Shift-JIS in the image, UTF-8 for people: an asked folder is found
// from its UTF-8 name (double-byte and half-width katakana), and folders are named back
// in UTF-8.
TEST(ImageVolume, FolderNamesAreAskedAndShownInUtf8) {
    mtools_932();
    Scratch s;
    const std::string image = made_floppy(s, {});
    const std::string game = mmd_sjis(image, 0, "", u8s(u8"ゲーム"));
    const std::string kana = mmd_sjis(image, 0, "", u8s(u8"ｾｰﾌﾞ"));
    EXPECT_EQ(game, "\x83\x51\x81\x5B\x83\x80");
    EXPECT_EQ(kana, "\xBE\xB0\xCC\xDE");
    mput(image, 0, u8s(u8"/ゲーム/SAVE0.ZKN"), random_bytes(2326, 1));
    mput(image, 0, u8s(u8"/ｾｰﾌﾞ/SAVE1.ZKN"), random_bytes(2326, 2));
    struct Case {
        std::optional<std::string> asked;
        const char* folder;   // as stored; nullptr: an error holding `error`
        std::string error;
    };
    const std::string game_folder = "\\" + game, kana_folder = "\\" + kana;
    const Case cases[] = {
        {u8s(u8"ゲーム"), game_folder.c_str(), ""},
        {u8s(u8"/ｾｰﾌﾞ/"), kana_folder.c_str(), ""},
        {"\\" + game, game_folder.c_str(), ""},   // the bytes themselves, as an SJIS terminal gives them
        {u8s(u8"ゲーマ"), nullptr, u8s(u8"no folder 'ゲーマ' in the image")},
        {std::nullopt, nullptr, u8s(u8"slot files in several folders (\\ゲーム, \\ｾｰﾌﾞ); name one as IMAGE::FOLDER")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked.value_or("(none)"));
        ImageChoice choice;
        choice.folder = c.asked;
        const auto opened = open_image_volume(image, choice, is_slot);
        EXPECT_EQ(opened.slot_folders, (std::vector<std::string>{u8s(u8"\\ゲーム"), u8s(u8"\\ｾｰﾌﾞ")}));
        if (!c.folder) {
            EXPECT_FALSE(opened.volume);
            EXPECT_EQ(opened.error, c.error);
            continue;
        }
        ASSERT_TRUE(opened.volume) << opened.error;
        EXPECT_EQ(opened.volume->folder(), c.folder);
        EXPECT_FALSE(opened.folder_chosen);
    }
    // mtools sees what was written through the folder named in UTF-8.
    ImageChoice choice;
    choice.folder = u8s(u8"ｾｰﾌﾞ");
    auto opened = open_image_volume(image, choice, is_slot);
    ASSERT_TRUE(opened.volume) << opened.error;
    pc98::FileFaults faults;
    ASSERT_TRUE(opened.volume->create_file("", "SAVE2.ZKN", random_bytes(100, 3), faults));
    EXPECT_EQ(mget(image, 0, u8s(u8"/ｾｰﾌﾞ/SAVE2.ZKN")), random_bytes(100, 3));
    EXPECT_EQ(fsck_complaints(image, 0, 1261568), "");
}

// The search for slot files goes a stated depth down a chain of nested folders, and says
// when it stopped there.
TEST(ImageVolume, TheSearchStopsAtItsDepthAndSaysSo) {
    const uint32_t depth = pc98::disk::MAX_SEARCH_DEPTH;
    for (const uint32_t levels : {depth, depth + 1}) {
        SCOPED_TRACE(levels);
        Scratch s;
        std::string path;
        for (uint32_t i = 0; i < levels; ++i) path += "/D";
        const std::string image = made_floppy(s, {path + "/SAVE5.ZKN"});
        const auto opened = open_image_volume(image, {}, is_slot);
        ASSERT_TRUE(opened.volume) << opened.error;
        std::string stored = path;
        std::replace(stored.begin(), stored.end(), '/', '\\');
        if (levels == depth) {
            EXPECT_EQ(opened.volume->folder(), stored);
            EXPECT_EQ(opened.note, "");
        } else {
            EXPECT_EQ(opened.volume->folder(), "\\");
            EXPECT_TRUE(opened.slot_folders.empty());
            EXPECT_EQ(opened.note, "folders more than 32 levels deep were not searched for slot files");
        }
        EXPECT_TRUE(opened.folder_chosen);
    }
}

// Folder chains that cross or loop are read once: the search ends, and finds the slot
// files of the folder whose own clusters hold them.
TEST(ImageVolume, CrossedAndLoopingFolderChainsAreReadOnce) {
    Scratch s;
    // Folder A of three clusters (1024 bytes, 32 entries each), its slot file in the last.
    std::vector<std::string> files;
    for (int i = 0; i < 80; ++i) files.push_back("/A/F" + std::to_string(i));
    files.push_back("/A/SAVE3.ZKN");
    files.push_back("/B/README");
    const std::string image = made_floppy(s, files);
    auto fat12_set = [&](uint32_t cluster, uint32_t value) {
        const uint64_t at = 1024 + cluster * 3 / 2;   // the first FAT, after one reserved sector
        Bytes pair = read_at(image, at, 2);
        uint32_t word = pair[0] | pair[1] << 8;
        word = cluster & 1 ? (word & 0x000F) | value << 4 : (word & 0xF000) | value;
        write_at(image, at, {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8)});
    };
    const std::string listing = mdir(image, 0, "/");
    ASSERT_NE(listing.find("A "), std::string::npos) << listing;
    const auto plain = open_image_volume(image, {}, is_slot);
    ASSERT_TRUE(plain.volume) << plain.error;
    EXPECT_EQ(plain.volume->folder(), "\\A");
    // B now starts in A's second cluster, and A's last cluster leads back to its first.
    pc98::disk::FatVolume& fat = const_cast<pc98::disk::ImageDisk&>(plain.volume->disk()).fat;
    const auto a = pc98::disk::fat_find(fat, pc98::disk::ROOT, "A");
    const auto b = pc98::disk::fat_find(fat, pc98::disk::ROOT, "B");
    ASSERT_TRUE(a && b);
    const uint32_t first = a->first_cluster;
    Bytes entry = read_at(image, b->entry_offset, 32);
    pc98::disk::put_le16(&entry[0x1A], static_cast<uint16_t>(first + 1));
    write_at(image, b->entry_offset, entry);
    fat12_set(first + 2, first);
    const auto opened = open_image_volume(image, {}, is_slot);
    ASSERT_TRUE(opened.volume) << opened.error;
    EXPECT_EQ(opened.slot_folders, std::vector<std::string>{"\\A"});
}

TEST(ImageVolume, FilesAreReadReplacedAndCreatedInTheImage) {
    Scratch s;
    const std::string image = made_floppy(s, {"/GAMES/ZK/SAVE0.ZKN", "/GAMES/ZK/SUB/NOTE.TXT"});
    auto opened = open_image_volume(image, {}, is_slot);
    ASSERT_TRUE(opened.volume) << opened.error;
    pc98::Volume& v = *opened.volume;

    std::vector<pc98::VolumeEntry> entries;
    ASSERT_TRUE(v.list("", entries));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "SAVE0.ZKN");
    EXPECT_EQ(entries[0].size, 2326u);
    EXPECT_TRUE(entries[1].folder);
    EXPECT_TRUE(v.find("SUB", "note.txt", false));
    EXPECT_FALSE(v.find("", "SUB", false));
    EXPECT_TRUE(v.find("", "sub", true));

    std::vector<uint8_t> bytes;
    ASSERT_TRUE(v.read_file("", "save0.zkn", bytes));
    EXPECT_EQ(bytes, random_bytes(2326, static_cast<uint32_t>(std::string("/GAMES/ZK/SAVE0.ZKN").size())));

    // A step that fails before the disk is touched leaves the image as it was.
    pc98::FileFaults faults;
    const Bytes before = read_file(image);
    const Bytes edited = random_bytes(2326, 77);
    faults.fail_nth(1, pc98::FileStep::write);
    EXPECT_FALSE(v.replace_file("", "SAVE0.ZKN", edited, faults, {}));
    faults.fail_nth(1, pc98::FileStep::write);
    EXPECT_FALSE(v.create_file("", "SAVE0.old", edited, faults));
    EXPECT_EQ(read_file(image), before);
    // A longer file grows by clusters; a shorter one gives its clusters back.
    for (const size_t size : {size_t{2326}, size_t{5000}, size_t{1000}, size_t{0}}) {
        SCOPED_TRACE(size);
        const Bytes contents = random_bytes(size, static_cast<uint32_t>(size));
        ASSERT_TRUE(v.replace_file("", "SAVE0.ZKN", contents, faults, {}));
        EXPECT_EQ(mget(image, 0, "/GAMES/ZK/SAVE0.ZKN"), contents);
        EXPECT_EQ(fsck_complaints(image, 0, 1261568), "");
    }
    ASSERT_TRUE(v.create_file("", "SAVE0.old", edited, faults));
    ASSERT_TRUE(v.create_file("SUB", "EMPTY", {}, faults));
    EXPECT_EQ(mget(image, 0, "/GAMES/ZK/SAVE0.OLD"), edited);
    EXPECT_EQ(mget(image, 0, "/GAMES/ZK/SUB/EMPTY"), Bytes{});
    EXPECT_EQ(fsck_complaints(image, 0, 1261568), "");
    EXPECT_TRUE(v.takes_new_files(""));
    EXPECT_FALSE(v.takes_new_files("MISSING"));
}

TEST(ImageVolume, AReadOnlyImageIsReadButNeverWritten) {
    Scratch s;
    const std::string image = made_floppy(s, {"/SAVE0.ZKN"});
    fs::permissions(image, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const Bytes before = read_file(image);
    auto opened = open_image_volume(image, {}, is_slot);
    ASSERT_TRUE(opened.volume) << opened.error;
    pc98::Volume& v = *opened.volume;
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(v.read_file("", "SAVE0.ZKN", bytes));
    EXPECT_EQ(bytes.size(), 2326u);
    EXPECT_FALSE(v.takes_new_files(""));
    EXPECT_EQ(v.fault(), pc98::VolumeError::read_only);
    pc98::FileFaults faults;
    EXPECT_FALSE(v.replace_file("", "SAVE0.ZKN", bytes, faults, {}));
    EXPECT_EQ(v.fault(), pc98::VolumeError::read_only);
    EXPECT_FALSE(v.create_file("", "SAVE0.old", bytes, faults));
    EXPECT_EQ(v.fault(), pc98::VolumeError::read_only);
    EXPECT_EQ(read_file(image), before);
}

// The directory entry of a file (a DOS path) in a raw floppy image, as a byte offset.
uint64_t entry_offset_of(const std::string& image, const std::string& folder, const std::string& name) {
    std::string error;
    auto device = pc98::disk::open_image(image, 1, error);
    EXPECT_TRUE(device) << error;
    auto fat = pc98::disk::fat_mount(*device, 0, error);
    EXPECT_TRUE(fat) << error;
    const auto entry = pc98::disk::fat_find(*fat, *pc98::disk::fat_folder(*fat, folder), name);
    EXPECT_TRUE(entry);
    return entry ? entry->entry_offset : 0;
}

Bytes le_bytes(uint32_t value, size_t n) {
    Bytes b;
    for (size_t i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(value >> (8 * i)));
    return b;
}

TEST(ImageVolume, SizesThatLieAndBrokenChainsAreRefusedUnreadWithTheirCause) {
    using pc98::VolumeError;
    struct Case {
        const char* name;
        uint32_t at;      // field of the entry: 1Ah the first cluster, 1Ch the size
        uint32_t value;
        VolumeError cause;
    };
    const Case cases[] = {
        {"size FFFFFFFFh", 0x1C, 0xFFFFFFFF, VolumeError::too_large},
        {"one byte over 16 MiB", 0x1C, (16u << 20) + 1, VolumeError::too_large},
        {"16 MiB on a chain of three clusters", 0x1C, 16u << 20, VolumeError::damaged_file},
        {"a size past its chain", 0x1C, 5000, VolumeError::damaged_file},
        {"first cluster 1", 0x1A, 1, VolumeError::damaged_file},
        {"first cluster past the volume", 0x1A, 0xFF0, VolumeError::damaged_file},
        {"no cluster for a file of 2326 bytes", 0x1A, 0, VolumeError::damaged_file},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch s;
        const std::string image = made_floppy(s, {"/GAMES/ZK/SAVE0.ZKN"});
        write_at(image, entry_offset_of(image, "GAMES/ZK", "SAVE0.ZKN") + c.at, le_bytes(c.value, c.at == 0x1A ? 2 : 4));
        const Bytes before = read_file(image);
        auto opened = open_image_volume(image, {}, is_slot);
        ASSERT_TRUE(opened.volume) << opened.error;
        pc98::Volume& v = *opened.volume;
        std::vector<uint8_t> bytes{1, 2, 3};
        EXPECT_FALSE(v.read_file("", "SAVE0.ZKN", bytes));
        EXPECT_EQ(v.fault(), c.cause);
        EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 2, 3}));   // nothing of it read
        pc98::FileFaults faults;
        if (c.cause == VolumeError::damaged_file) {
            EXPECT_FALSE(v.replace_file("", "SAVE0.ZKN", random_bytes(2326, 5), faults, {}));
            EXPECT_EQ(v.fault(), VolumeError::damaged_file);
        }
        EXPECT_EQ(read_file(image), before);
    }
}

// Sets the FAT12 entry of `cluster` in every copy of the FAT of a raw floppy image.
void set_fat12(const std::string& image, const pc98::disk::FatVolume& fat, uint32_t cluster, uint16_t value) {
    for (uint64_t copy = 0; copy < fat.bpb.fats; ++copy) {
        const uint64_t at =
            fat.fat_offset + copy * uint64_t{fat.bpb.sectors_per_fat} * fat.bpb.bytes_per_sector + cluster * 3 / 2;
        const Bytes pair = read_at(image, at, 2);
        uint16_t word = static_cast<uint16_t>(pair[0] | pair[1] << 8);
        word = cluster & 1 ? static_cast<uint16_t>((word & 0x000F) | value << 4)
                           : static_cast<uint16_t>((word & 0xF000) | value);
        write_at(image, at, le_bytes(word, 2));
    }
}

TEST(ImageVolume, AFolderWhoseChainLoopsIsADamagedFolderNotAMissingSlot) {
    Scratch s;
    const std::string image = made_floppy(s, {"/GAMES/ZK/SAVE0.ZKN", "/README.TXT"});
    std::string error;
    auto device = pc98::disk::open_image(image, 1, error);
    auto fat = pc98::disk::fat_mount(*device, 0, error);
    ASSERT_TRUE(fat) << error;
    // The folder ZK is a chain of one cluster; it is made to point at itself.
    const uint32_t zk = *pc98::disk::fat_folder(*fat, "GAMES/ZK");
    set_fat12(image, *fat, zk, static_cast<uint16_t>(zk));

    const std::string damaged = "the folder \\GAMES\\ZK in the image is damaged (its cluster chain loops or is broken)";
    struct Case {
        std::optional<std::string> asked;
        std::string error;   // "": opens
    };
    const Case cases[] = {
        {std::nullopt, damaged},   // the slot files may be in it
        {"/GAMES/ZK", "the folder /GAMES/ZK in the image is damaged (its cluster chain loops or is broken)"},
        {"/", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked.value_or("(none)"));
        ImageChoice choice;
        choice.folder = c.asked;
        const auto opened = open_image_volume(image, choice, is_slot);
        EXPECT_EQ(opened.error, c.error);
        EXPECT_FALSE(opened.usage);
        if (!opened.volume) continue;
        // Opened at the root: the folder is there and cannot be searched.
        EXPECT_FALSE(opened.volume->find("GAMES/ZK", "SAVE0.ZKN", false));
        EXPECT_EQ(opened.volume->fault(), pc98::VolumeError::damaged_folder);
        EXPECT_TRUE(opened.volume->find("", "README.TXT", false));
        EXPECT_EQ(opened.volume->fault(), pc98::VolumeError::none);
    }
}

TEST(ImageVolume, AFileSystemOutsideItsPartitionIsADamagedImage) {
    // 40 cylinders of 8 heads and 17 sectors; partition 1 from cylinder 1, partition 2 from
    // cylinder 20 to the last.
    constexpr pc98::disk::Geometry G{40, 8, 17};
    constexpr uint64_t CYLINDER = 136 * 512;
    struct Case {
        const char* name;
        uint16_t end_cylinder;    // of partition 1
        uint32_t claimed;         // cylinders its boot sector claims
        uint32_t partition;       // asked for; 0 the default
        const char* error;        // "": opens partition `partition`
    };
    const Case cases[] = {
        {"within its partition", 19, 19, 0, ""},
        {"a boot sector that claims the next partition", 19, 39, 0,
         "partition 1: the FAT file system runs past the end of its partition"},
        {"the same, asked for", 19, 39, 1, "partition 1: the FAT file system runs past the end of its partition"},
        {"the same, the other partition asked for", 19, 39, 2, ""},
        {"an entry that ends before it starts", 0, 19, 0,
         "partition 1: its table entry ends before it starts (a damaged partition table)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch s;
        const std::string plain = s.path("plain");
        make_sparse(plain, G.cylinders * CYLINDER);
        write_partition(plain, 512, 0, {0xA0, 0x81, 1, 0, 0, c.end_cylinder, "FIRST"});
        write_partition(plain, 512, 1, {0x20, 0x81, 20, 0, 0, 39, "SECOND"});
        // The second first, so that the first's claim spans its boot sector.
        mkfs(plain, 20 * CYLINDER, 512, 20 * 136, "-F 12 -s 4");
        mput(plain, 20 * CYLINDER, "/SAVE2.ZKN", random_bytes(2326, 2));
        mkfs(plain, CYLINDER, 512, c.claimed * 136, "-F 12 -s 4");
        mput(plain, CYLINDER, "/SAVE1.ZKN", random_bytes(2326, 1));
        const std::string image = wrap_hdi(plain, s.path("disk.hdi"), 512, G).file;
        ImageChoice choice;
        choice.partition = c.partition;
        const auto opened = open_image_volume(image, choice, is_slot);
        EXPECT_EQ(opened.error, c.error);
        EXPECT_FALSE(opened.usage);
        if (opened.volume) {
            EXPECT_EQ(opened.volume->disk().partition, c.partition == 0 ? 1u : c.partition);
        }
    }
}

}  // namespace
