// A `set` in a disk image reads what it needs once in each operation: the image's first
// bytes once for all the format probes, and every sector at most once in each call of
// the image volume (a listing, a search, a read, a replace or a create); a second read
// of a sector is only the check of a FAT sector or directory entry just before the same
// call writes it. Counted through the device's test hook, on a raw 2HD floppy and a
// hard disk's partition, with the backup both new and replaced.
#include <stdlib.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "disk_fixture.h"
#include "tools/samples.h"
#include "verbs/verbs.h"

namespace {

using disktest::Scratch;
using pc98::disk::DeviceAccess;

struct Disk {
    const char* name;
    uint32_t sector_size;                                   // the device's
    std::function<std::string(const Scratch&)> make;        // the image, SAVE1.ZKN in it
};

const disktest::Bytes SLOT = samples::bytes_of(samples::make_image(5, 3));

const Disk DISKS[] = {
    {"raw 2HD floppy", 1024,
     [](const Scratch& s) {
         const std::string image = s.path("floppy.img");
         disktest::make_sparse(image, 1261568);
         disktest::mkfs(image, 0, 1024, 1232, "-F 12 -s 1 -r 192");
         disktest::mput(image, 0, "/SAVE1.ZKN", SLOT);
         return image;
     }},
    {"HDI hard disk, the slot in a folder", 512,
     [](const Scratch& s) {
         const std::string plain = s.path("plain");
         constexpr pc98::disk::Geometry G{20, 8, 17};
         disktest::make_sparse(plain, uint64_t{G.cylinders} * 136 * 512);
         disktest::write_partition(plain, 512, 0, {0xA0, 0x81, 1, 0, 0, 19, "MS-DOS"});
         disktest::mkfs(plain, 136 * 512, 512, 19 * 136, "-F 12 -s 4");
         disktest::mmd(plain, 136 * 512, "/ZK");
         disktest::mput(plain, 136 * 512, "/ZK/SAVE1.ZKN", SLOT);
         return disktest::wrap_hdi(plain, s.path("disk.hdi"), 512, G).file;
     }},
};

TEST(ImageReads, ASetReadsEachSectorOnceAnOperationAndTheHeaderOnce) {
    for (const Disk& d : DISKS) {
        SCOPED_TRACE(d.name);
        Scratch s;
        setenv("XDG_STATE_HOME", s.path("state").c_str(), 1);
        const std::string image = d.make(s);
        for (const char* change : {"weapons.1.power=5", "weapons.1.power=6"}) {   // a new backup, then replaced
            SCOPED_TRACE(change);
            disktest::AccessLog log;
            testing::internal::CaptureStdout();
            testing::internal::CaptureStderr();
            const int status = host::run_verb(*host::find_verb("set"), {image, "1", change}, "zkedit");
            testing::internal::GetCapturedStdout();
            const std::string err = testing::internal::GetCapturedStderr();
            ASSERT_EQ(status, 0) << err;
            EXPECT_EQ(log.count(DeviceAccess::head), 1u);
            EXPECT_EQ(log.count(DeviceAccess::probe), 0u);
            EXPECT_EQ(log.read_twice(d.sector_size), "");
            EXPECT_GT(log.count(DeviceAccess::fresh), 0u);   // the checks before the writes are made
        }
        unsetenv("XDG_STATE_HOME");
    }
}

}  // namespace
