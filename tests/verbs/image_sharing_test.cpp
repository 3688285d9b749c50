// A writer sharing its disk image with a program that honours no lock: mtools writes into
// the image at each point of a `zkedit set` (once the image is mounted under the lock,
// once the slot is read, before the backup is written, between the backup and the slot),
// and afterwards fsck.fat finds nothing to mend, mtools reads the other program's file as
// it wrote it, and the slot and its backup hold what the same set gives in a folder.
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "disk_fixture.h"
#include "verbs/verbs.h"
#include "storage/image/image_volume.h"
#include "tools/samples.h"

namespace {

namespace fs = std::filesystem;
using disktest::Bytes;
using disktest::Scratch;

constexpr uint64_t FLOPPY_BYTES = 1261568;

int set_ok(const std::vector<std::string>& args) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = host::run_verb(*host::find_verb(args[0]), {args.begin() + 1, args.end()}, "zkedit");
    testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 0) << err;
    return status;
}

bool same_dos_name(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

// The other program's write, and what it leaves for mtools to read back.
struct Foreign {
    const char* name;
    std::function<void(const std::string& image)> write;
    std::function<void(const std::string& image)> check;
};

const Bytes GAME_DAT = disktest::random_bytes(5000, 77);
const Bytes OTHER_DAT = disktest::random_bytes(3000, 78);
const Bytes LONGER_DAT = disktest::random_bytes(9000, 79);

const Foreign FOREIGN_WRITES[] = {
    {"mcopy of a new GAME.DAT into the slot folder",
     [](const std::string& image) { disktest::mput(image, 0, "/GAMES/ZK/GAME.DAT", GAME_DAT); },
     [](const std::string& image) {
         EXPECT_EQ(disktest::mget(image, 0, "/GAMES/ZK/GAME.DAT"), GAME_DAT);
         EXPECT_EQ(disktest::mget(image, 0, "/GAMES/ZK/OTHER.DAT"), OTHER_DAT);
     }},
    {"mcopy -o of a longer OTHER.DAT",
     [](const std::string& image) {
         const std::string file = fs::path(image).parent_path() / "longer";
         disktest::write_file(file, LONGER_DAT);
         int status = 0;
         const std::string out = disktest::run("mcopy -o -i '" + image + "' '" + file + "' ::/GAMES/ZK/OTHER.DAT", &status);
         ASSERT_EQ(status, 0) << out;
     },
     [](const std::string& image) { EXPECT_EQ(disktest::mget(image, 0, "/GAMES/ZK/OTHER.DAT"), LONGER_DAT); }},
    {"mdel of OTHER.DAT", [](const std::string& image) { disktest::mdel(image, 0, "/GAMES/ZK/OTHER.DAT"); },
     [](const std::string& image) {
         EXPECT_EQ(disktest::mdir(image, 0, "/GAMES/ZK").find("OTHER"), std::string::npos);
     }},
};

// Where in the set the other program writes: the image volume's step and file.
struct WritePoint {
    const char* name;
    const char* step;
    const char* file;
};

const WritePoint WRITE_POINTS[] = {
    {"after the mount", "mount", ""},
    {"after the slot is read", "read", "SAVE1.ZKN"},
    {"before the backup is written", "change", "SAVE1.OLD"},
    {"between the backup and the slot", "change", "SAVE1.ZKN"},
};

class ImageSharing : public ::testing::Test {
protected:
    ImageSharing() { setenv("XDG_STATE_HOME", s.path("state").c_str(), 1); }
    ~ImageSharing() override {
        pc98::disk::set_image_step_hook(nullptr);
        unsetenv("XDG_STATE_HOME");
    }
    Scratch s;
};

TEST_F(ImageSharing, AForeignWriteAtAnyPointOfASetIsKeptAndTheSaveIsWhole) {
    const Bytes original = samples::bytes_of(samples::make_image(5, 3));
    // The same sets in a folder: what the slot and its backup must hold.
    const std::string folder = s.path("folder");
    fs::create_directory(folder);
    samples::write_file(folder + "/SAVE1.ZKN", original);
    set_ok({"set", folder, "1", "weapons.1.power=5"});
    const Bytes first = disktest::read_file(folder + "/SAVE1.ZKN");
    set_ok({"set", folder, "1", "weapons.2.ammo=7"});
    const Bytes second = disktest::read_file(folder + "/SAVE1.ZKN");

    for (const bool backup_exists : {false, true})
        for (const WritePoint& point : WRITE_POINTS)
            for (const Foreign& foreign : FOREIGN_WRITES) {
                SCOPED_TRACE(std::string(point.name) + ", " + foreign.name +
                             (backup_exists ? ", the backup there" : ", a new backup"));
                const std::string image = s.path("floppy.img");
                fs::remove(image);
                disktest::make_sparse(image, FLOPPY_BYTES);
                disktest::mkfs(image, 0, 1024, 1232, "-F 12 -s 1 -r 192");
                disktest::mmd(image, 0, "/GAMES");
                disktest::mmd(image, 0, "/GAMES/ZK");
                disktest::mput(image, 0, "/GAMES/ZK/OTHER.DAT", OTHER_DAT);
                disktest::mput(image, 0, "/GAMES/ZK/SAVE1.ZKN", original);
                if (backup_exists) set_ok({"set", image, "1", "weapons.1.power=5"});

                bool written = false;
                pc98::disk::set_image_step_hook([&](const std::string& step, const std::string& file) {
                    if (written || step != point.step || !same_dos_name(file, point.file)) return;
                    written = true;
                    foreign.write(image);
                });
                set_ok({"set", image, "1", backup_exists ? "weapons.2.ammo=7" : "weapons.1.power=5"});
                pc98::disk::set_image_step_hook(nullptr);
                EXPECT_TRUE(written);

                EXPECT_EQ(disktest::fsck_complaints(image, 0, FLOPPY_BYTES), "");
                foreign.check(image);
                EXPECT_EQ(disktest::mget(image, 0, "/GAMES/ZK/SAVE1.ZKN"), backup_exists ? second : first);
                EXPECT_EQ(disktest::mget(image, 0, "/GAMES/ZK/SAVE1.OLD"), backup_exists ? first : original);
            }
}

}  // namespace
