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
#include "host/verbs.h"
#include "platform/disk/image_volume.h"
#include "tools/samples.h"

namespace {

namespace fs = std::filesystem;
using namespace disktest;

constexpr uint64_t FLOPPY_BYTES = 1261568;

int zkedit(const std::vector<std::string>& args) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = host::run_verb(*host::find_verb(args[0]), {args.begin() + 1, args.end()}, "zkedit");
    testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 0) << err;
    return status;
}

bool same_name(const std::string& a, const std::string& b) {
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

const Bytes GAME = random_bytes(5000, 77);
const Bytes OTHER = random_bytes(3000, 78);
const Bytes LONGER = random_bytes(9000, 79);

const Foreign FOREIGN[] = {
    {"mcopy of a new GAME.DAT into the slot folder",
     [](const std::string& image) { mput(image, 0, "/GAMES/ZK/GAME.DAT", GAME); },
     [](const std::string& image) {
         EXPECT_EQ(mget(image, 0, "/GAMES/ZK/GAME.DAT"), GAME);
         EXPECT_EQ(mget(image, 0, "/GAMES/ZK/OTHER.DAT"), OTHER);
     }},
    {"mcopy -o of a longer OTHER.DAT",
     [](const std::string& image) {
         const std::string file = fs::path(image).parent_path() / "longer";
         write_file(file, LONGER);
         int status = 0;
         const std::string out = run("mcopy -o -i '" + image + "' '" + file + "' ::/GAMES/ZK/OTHER.DAT", &status);
         ASSERT_EQ(status, 0) << out;
     },
     [](const std::string& image) { EXPECT_EQ(mget(image, 0, "/GAMES/ZK/OTHER.DAT"), LONGER); }},
    {"mdel of OTHER.DAT", [](const std::string& image) { mdel(image, 0, "/GAMES/ZK/OTHER.DAT"); },
     [](const std::string& image) {
         EXPECT_EQ(mdir(image, 0, "/GAMES/ZK").find("OTHER"), std::string::npos);
     }},
};

// Where in the set the other program writes: the image volume's step and file.
struct Point {
    const char* name;
    const char* step;
    const char* file;
};

const Point POINTS[] = {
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
    zkedit({"set", folder, "1", "weapons.1.power=5"});
    const Bytes first = read_file(folder + "/SAVE1.ZKN");
    zkedit({"set", folder, "1", "weapons.2.ammo=7"});
    const Bytes second = read_file(folder + "/SAVE1.ZKN");

    for (const bool backup_exists : {false, true})
        for (const Point& point : POINTS)
            for (const Foreign& foreign : FOREIGN) {
                SCOPED_TRACE(std::string(point.name) + ", " + foreign.name +
                             (backup_exists ? ", the backup there" : ", a new backup"));
                const std::string image = s.path("floppy.img");
                fs::remove(image);
                make_sparse(image, FLOPPY_BYTES);
                mkfs(image, 0, 1024, 1232, "-F 12 -s 1 -r 192");
                mmd(image, 0, "/GAMES");
                mmd(image, 0, "/GAMES/ZK");
                mput(image, 0, "/GAMES/ZK/OTHER.DAT", OTHER);
                mput(image, 0, "/GAMES/ZK/SAVE1.ZKN", original);
                if (backup_exists) zkedit({"set", image, "1", "weapons.1.power=5"});

                bool written = false;
                pc98::disk::set_image_step_hook([&](const std::string& step, const std::string& file) {
                    if (written || step != point.step || !same_name(file, point.file)) return;
                    written = true;
                    foreign.write(image);
                });
                zkedit({"set", image, "1", backup_exists ? "weapons.2.ammo=7" : "weapons.1.power=5"});
                pc98::disk::set_image_step_hook(nullptr);
                EXPECT_TRUE(written);

                EXPECT_EQ(fsck_complaints(image, 0, FLOPPY_BYTES), "");
                foreign.check(image);
                EXPECT_EQ(mget(image, 0, "/GAMES/ZK/SAVE1.ZKN"), backup_exists ? second : first);
                EXPECT_EQ(mget(image, 0, "/GAMES/ZK/SAVE1.OLD"), backup_exists ? first : original);
            }
}

}  // namespace
