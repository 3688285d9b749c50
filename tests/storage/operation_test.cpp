// The copies of one operation on a device: each sector read from the file once, later
// reads from the copy, writes kept in it, a fresh read taking what another program wrote
// meanwhile, a failed write dropping what it touched, nested operations sharing one
// set of copies, and nothing of them left for the next operation or outside one.
#include <gtest/gtest.h>

#include "disk_fixture.h"
#include "storage/image/operation.h"

namespace {

using namespace disktest;
using pc98::disk::DeviceAccess;
using pc98::disk::DeviceOperation;

constexpr uint32_t SIZE = 1024;   // a raw 2HD floppy's sectors

Bytes read(const pc98::disk::SectorDevice& device, uint64_t sector, size_t n = SIZE, size_t within = 0) {
    Bytes out(n);
    EXPECT_TRUE(pc98::disk::device_read(device, sector * SIZE + within, out.data(), n));
    return out;
}

Bytes part(const Bytes& bytes, size_t from, size_t n) { return Bytes(bytes.begin() + from, bytes.begin() + from + n); }

TEST(DeviceOperation, ReadsEachSectorOnceAndLeavesNothingForTheNext) {
    Scratch s;
    const std::string image = s.path("floppy.img");
    write_file(image, random_bytes(1261568, 1));
    std::string error;
    auto device = pc98::disk::open_image(image, 1, error);
    ASSERT_TRUE(device) << error;
    const Bytes three = read_at(image, 3 * SIZE, SIZE), four = read_at(image, 4 * SIZE, SIZE);
    const Bytes theirs = random_bytes(SIZE, 2), ours = random_bytes(100, 3);
    {
        AccessLog log;
        const DeviceOperation operation(*device);
        Bytes both = three;
        both.insert(both.end(), four.begin(), four.end());
        EXPECT_EQ(read(*device, 3, 2 * SIZE), both);
        EXPECT_EQ(read(*device, 3, 10, 500), part(three, 500, 10));
        {
            const DeviceOperation inner(*device);   // shares the outer one's copies
            EXPECT_EQ(read(*device, 4), four);
        }
        EXPECT_EQ(log.count(DeviceAccess::load), 1u);
        // Another program writes into sector 3: the operation goes on with what it read,
        // unless it asks the file itself, which its copy then takes.
        write_at(image, 3 * SIZE, theirs);
        EXPECT_EQ(read(*device, 3), three);
        Bytes fresh(32);
        ASSERT_TRUE(pc98::disk::device_read_fresh(*device, 3 * SIZE + 64, fresh.data(), fresh.size()));
        EXPECT_EQ(fresh, part(theirs, 64, 32));
        Bytes mixed = three;
        std::copy(fresh.begin(), fresh.end(), mixed.begin() + 64);
        EXPECT_EQ(read(*device, 3), mixed);
        // Its own write is in the copies; a failed one drops the sector, read again after.
        ASSERT_TRUE(pc98::disk::device_write(*device, 4 * SIZE + 900, ours.data(), ours.size()));
        Bytes written = four;
        std::copy(ours.begin(), ours.end(), written.begin() + 900);
        EXPECT_EQ(read(*device, 4), written);
        EXPECT_EQ(read_at(image, 4 * SIZE, SIZE), written);
        device->fail_countdown = 1;
        EXPECT_FALSE(pc98::disk::device_write(*device, 3 * SIZE, ours.data(), ours.size()));
        device->fail_countdown = 0;
        EXPECT_EQ(read(*device, 3), theirs);
        EXPECT_EQ(log.count(DeviceAccess::load), 2u);
        EXPECT_EQ(log.count(DeviceAccess::outside), 0u);
    }
    // The next operation reads afresh what another program wrote since.
    const Bytes later = random_bytes(SIZE, 4);
    write_at(image, 4 * SIZE, later);
    {
        AccessLog log;
        const DeviceOperation operation(*device);
        EXPECT_EQ(read(*device, 4), later);
        EXPECT_EQ(log.count(DeviceAccess::load), 1u);
    }
    // Outside an operation every read goes to the file.
    AccessLog log;
    EXPECT_EQ(read(*device, 4), later);
    EXPECT_EQ(read(*device, 4), later);
    EXPECT_EQ(log.count(DeviceAccess::outside), 2u);
    EXPECT_EQ(log.count(DeviceAccess::load), 0u);
}

}  // namespace
