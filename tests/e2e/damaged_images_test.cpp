// The real zkedit on file systems damaged the ways disks are found damaged: mkfs.fat
// volumes, in a PC-98 hard disk and bare, with chains that loop, run into free clusters
// or into another file, or run longer than their file, names twice or bad, wrong first
// FAT entries, the dirty flag, FAT copies that disagree. `list` works or refuses in one
// line; `set` either refuses in one line with the image unchanged, or lands so that
// fsck.fat finds nothing it did not find before and mtools reads every other file the
// same.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "disk_fixture.h"
#include "zkedit_run.h"
#include "storage/image/device.h"
#include "storage/image/fat.h"
#include "support/difference.h"

namespace damaged {

namespace fs = std::filesystem;
using namespace disktest;

const char* const SLOTS[] = {"SAVE0.ZKN", "SAVE1.ZKN", "SAVE2.ZKN", "SAVE3.ZKN"};
// The other files, which must read the same after a save.
const char* const OTHERS[] = {"/GAMES/ZK/SAVE0.ZKN", "/GAMES/ZK/SAVE2.ZKN", "/GAMES/ZK/SAVE3.ZKN",
                              "/GAMES/ZK/NOTE.TXT", "/README.TXT", "/DATA/BIG.DAT"};

struct Samples {
    fs::path dir = fs::temp_directory_path() / ("zk_damaged_samples_" + std::to_string(getpid()));
    Samples() {
        const char* tool = std::getenv("ZK_MAKE_SAMPLES");
        int status = -1;
        run("'" + std::string(tool ? tool : "zk_make_samples") + "' '" + dir.string() + "' >/dev/null", &status);
        if (status != 0) throw std::runtime_error("zk_make_samples failed");
    }
    ~Samples() {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
};

Bytes sample(const std::string& slot) {
    static const Samples made;
    return read_file((made.dir / slot).string());
}

// A volume in a file, and the FAT as its boot sector lays it out, read and written
// entry by entry in chosen copies.
struct Volume {
    std::string file;
    uint64_t at = 0, bytes = 0;
    uint32_t bps = 0, reserved = 0, fats = 0, per_fat = 0, root_entries = 0, per_cluster = 0;
    bool fat16 = false;

    uint64_t fat_at(uint32_t copy) const { return at + (reserved + uint64_t{copy} * per_fat) * bps; }
    uint32_t get(uint32_t cluster) const {
        const uint64_t byte = fat16 ? cluster * 2 : cluster * 3 / 2;
        const Bytes b = read_at(file, fat_at(0) + byte, 2);
        const uint32_t word = b[0] | b[1] << 8;
        return fat16 ? word : cluster & 1 ? word >> 4 : word & 0xFFF;
    }
    void set(uint32_t cluster, uint32_t value, uint32_t first_copy = 0, uint32_t last_copy = UINT32_MAX) const {
        const uint64_t byte = fat16 ? cluster * 2 : cluster * 3 / 2;
        for (uint32_t copy = first_copy; copy < fats && copy <= last_copy; ++copy) {
            const Bytes b = read_at(file, fat_at(copy) + byte, 2);
            uint32_t word = b[0] | b[1] << 8;
            if (fat16) word = value;
            else if (cluster & 1) word = (word & 0x000F) | (value & 0xFFF) << 4;
            else word = (word & 0xF000) | (value & 0xFFF);
            write_at(file, fat_at(copy) + byte, {uint8_t(word), uint8_t(word >> 8)});
        }
    }
    uint32_t end_mark() const { return fat16 ? 0xFFFF : 0xFFF; }
    std::vector<uint32_t> chain(uint32_t first) const {
        std::vector<uint32_t> c;
        for (uint32_t n = first; n >= 2 && n < (fat16 ? 0xFFF7u : 0xFF7u) && c.size() < 100; n = get(n)) c.push_back(n);
        return c;
    }
    uint32_t first_free() const {
        for (uint32_t c = 2;; ++c)
            if (get(c) == 0) return c;
    }
    // A file's directory entry (its 32 bytes' offset in the file), found by zkedit's
    // reader only to be damaged here; fsck.fat judges the damage.
    uint64_t entry(const std::string& folder, const std::string& name) const {
        std::string error;
        auto device = pc98::disk::open_image(file, 1, error);
        if (!device) throw std::runtime_error(error);
        auto fat = pc98::disk::fat_mount(*device, at, error);
        if (!fat) throw std::runtime_error(error);
        const auto found = pc98::disk::fat_find(*fat, *pc98::disk::fat_folder(*fat, folder), name);
        if (!found) throw std::runtime_error("no " + name);
        return found->entry_offset;
    }
    uint32_t first_cluster(const std::string& folder, const std::string& name) const {
        const Bytes e = read_at(file, entry(folder, name), 32);
        return e[0x1A] | e[0x1B] << 8;
    }
};

Volume described(const std::string& file, uint64_t at, uint64_t bytes) {
    const Bytes b = read_at(file, at, 64);
    Volume v{file, at, bytes};
    v.bps = b[11] | b[12] << 8;
    v.per_cluster = b[13];
    v.reserved = b[14] | b[15] << 8;
    v.fats = b[16];
    v.root_entries = b[17] | b[18] << 8;
    v.per_fat = b[22] | b[23] << 8;
    v.fat16 = std::string(b.begin() + 0x36, b.begin() + 0x3B) == "FAT16";
    return v;
}

void fill(const Volume& v) {
    mmd(v.file, v.at, "/GAMES");
    mmd(v.file, v.at, "/GAMES/ZK");
    mmd(v.file, v.at, "/DATA");
    mput(v.file, v.at, "/README.TXT", text("made by mkfs.fat and mtools\r\n"));
    for (const char* slot : SLOTS) mput(v.file, v.at, std::string("/GAMES/ZK/") + slot, sample(slot));
    mput(v.file, v.at, "/GAMES/ZK/NOTE.TXT", random_bytes(3000, 1));
    mput(v.file, v.at, "/DATA/BIG.DAT", random_bytes(9000, 2));
}

// A raw PC-98 hard disk of 8 heads of 17 sectors, its one partition FAT16 from cylinder 1.
Volume pc98_disk(const Scratch& s) {
    const std::string disk = s.path("game.img");
    make_sparse(disk, 40 * 136 * 512);
    PartitionSpec p;
    p.end_cylinder = 39;
    write_partition(disk, 512, 0, p);
    mkfs(disk, 136 * 512, 512, 39 * 136, "-F 16 -s 1");
    Volume v = described(disk, 136 * 512, 39 * 136 * 512);
    fill(v);
    return v;
}

// A bare FAT12 volume, as mkfs.fat -C makes it.
Volume bare_volume(const Scratch& s) {
    const std::string file = s.path("game.img");
    EXPECT_EQ(run("mkfs.fat -C -F 12 -s 2 '" + file + "' 1000 >/dev/null"), "");
    Volume v = described(file, 0, fs::file_size(file));
    fill(v);
    return v;
}

// What fsck.fat -n says is wrong, line by line, without its banner and its count of
// files (a save adds a backup).
std::set<std::string> fsck_lines(const Volume& v) {
    std::istringstream said(fsck_complaints(v.file, v.at, v.bytes));
    std::set<std::string> lines;
    for (std::string line; std::getline(said, line);)
        if (line.rfind("fsck.fat ", 0) != 0 && line.find(" files, ") == std::string::npos && !line.empty())
            lines.insert(line);
    return lines;
}

// A file as mtools reads it: its bytes, or that it cannot.
std::string read_by_mtools(const Volume& v, const std::string& path) {
    Scratch s;
    int status = 0;
    const std::string said = run("mcopy -n -i '" + v.file + "@@" + std::to_string(v.at) + "' '::" + path + "' '" +
                                     s.path("f") + "'",
                                 &status);
    if (status != 0) return "unreadable: " + said;
    const Bytes b = read_file(s.path("f"));
    return std::string(b.begin(), b.end());
}

struct Damage {
    const char* name;
    std::function<void(const Volume&)> make;
    bool lands;   // the save is safe and carried out; else refused with nothing written
    bool fsck_sees = true;   // fsck.fat finds the damage
};

const Damage DAMAGES[] = {
    {"a file's chain loops",
     [](const Volume& v) {
         const auto c = v.chain(v.first_cluster("DATA", "BIG.DAT"));
         v.set(c.back(), c.front());
     },
     false},
    {"the slot's chain loops",
     [](const Volume& v) {
         const auto c = v.chain(v.first_cluster("GAMES/ZK", "SAVE1.ZKN"));
         v.set(c.back(), c.front());
     },
     false},
    {"a chain runs into a free cluster",
     [](const Volume& v) { v.set(v.chain(v.first_cluster("DATA", "BIG.DAT")).back(), v.first_free()); }, false},
    {"a chain runs into another file",
     [](const Volume& v) {
         const auto big = v.chain(v.first_cluster("DATA", "BIG.DAT"));
         v.set(v.chain(v.first_cluster("GAMES/ZK", "NOTE.TXT")).back(), big[1]);
     },
     false},
    {"a chain runs into the slot",
     [](const Volume& v) {
         v.set(v.chain(v.first_cluster("GAMES/ZK", "NOTE.TXT")).back(), v.first_cluster("GAMES/ZK", "SAVE1.ZKN"));
     },
     false},
    {"a chain longer than its file",
     [](const Volume& v) {
         const uint32_t cluster_bytes = v.bps * v.per_cluster;
         Bytes size(4);
         pc98::disk::put_le32(size.data(), 9000 - 2 * cluster_bytes);
         write_at(v.file, v.entry("DATA", "BIG.DAT") + 0x1C, size);
     },
     true},
    {"the slot's chain longer than its file",
     [](const Volume& v) {
         const auto c = v.chain(v.first_cluster("GAMES/ZK", "SAVE1.ZKN"));
         const uint32_t spare = v.first_free();
         v.set(c.back(), spare);
         v.set(spare, v.end_mark());
     },
     true},
    {"a name twice in the slot's folder",
     [](const Volume& v) { write_at(v.file, v.entry("GAMES/ZK", "NOTE.TXT"), text("SAVE1   ZKN")); }, false},
    {"a bad name", [](const Volume& v) { write_at(v.file, v.entry("", "README.TXT"), text("READ?E  TXT")); }, true},
    // A FAT that does not begin as one may not be where the boot sector says.
    {"first FAT entries that are no FAT's",
     [](const Volume& v) {
         v.set(0, 0);
         v.set(1, 0);
     },
     false},
    {"a media byte in the FAT other than the boot sector's", [](const Volume& v) { v.set(0, v.fat16 ? 0xFFF0 : 0xFF0); },
     true, false},
    {"the dirty flag",
     [](const Volume& v) {
         if (v.fat16) v.set(1, 0x7FFF);
         else write_at(v.file, v.at + 0x25, {0x01});
     },
     true},
    {"FAT copies that disagree", [](const Volume& v) { v.set(v.first_free(), v.end_mark(), 1, 1); }, false},
};

TEST(DamagedImages, ListWorksOrRefusesInOneLineAndASaveLandsSafelyOrWritesNothing) {
    struct Container {
        const char* name;
        Volume (*make)(const Scratch&);
    };
    const Container containers[] = {{"PC-98 hard disk", pc98_disk}, {"bare volume", bare_volume}};
    for (const Container& container : containers)
        for (const Damage& d : DAMAGES) {
            SCOPED_TRACE(std::string(d.name) + " in a " + container.name);
            Scratch s;
            const Volume v = container.make(s);
            ASSERT_TRUE(fsck_lines(v).empty());
            d.make(v);
            const std::set<std::string> before = fsck_lines(v);
            EXPECT_EQ(!before.empty(), d.fsck_sees) << "fsck.fat finds nothing wrong";
            std::vector<std::string> others;
            for (const char* f : OTHERS) others.push_back(read_by_mtools(v, f));
            const std::string slot = read_by_mtools(v, "/GAMES/ZK/SAVE1.ZKN");
            const Bytes image = read_file(v.file);

            const Outcome listed = zkedit(s.dir, {"list", "game.img"});
            if (listed.status != 0) {
                EXPECT_EQ(std::count(listed.err.begin(), listed.err.end(), '\n'), 1) << listed.err;
            }
            EXPECT_EQ(test::byte_difference(read_file(v.file), image), "");

            const Outcome saved = zkedit(s.dir, {"set", "game.img", "1", "weapons.1.power=5"});
            if (!d.lands) {
                EXPECT_NE(saved.status, 0);
                EXPECT_EQ(std::count(saved.err.begin(), saved.err.end(), '\n'), 1) << saved.err;
                EXPECT_EQ(test::byte_difference(read_file(v.file), image), "");
                continue;
            }
            EXPECT_EQ(saved.status, 0) << saved.err;
            for (const std::string& line : fsck_lines(v)) EXPECT_TRUE(before.count(line)) << "new: " << line;
            for (size_t i = 0; i < std::size(OTHERS); ++i) EXPECT_EQ(read_by_mtools(v, OTHERS[i]), others[i]) << OTHERS[i];
            EXPECT_EQ(read_by_mtools(v, "/GAMES/ZK/SAVE1.OLD"), slot);
            EXPECT_NE(read_by_mtools(v, "/GAMES/ZK/SAVE1.ZKN"), slot);
        }
}

}  // namespace damaged
