/*
 * Tests the EMS driver through the calls a program makes: finding the driver, listing the page
 * frames, allocating pages under a handle and mapping them into frames. Memory is reached by
 * mapping a logical page of a handle to a physical frame and then asking segment() for the frame's
 * address. Tests that depend on the number of pages build a new machine with with_pages first.
 * Error tests compare the returned status with the EMS_ constants, where 0 means success.
 */
#include "pc98/ems_driver.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "pc98_fixture.h"

namespace {

using test::MachineTest;

// One mappable frame: the segment where it appears in memory and the physical number that ems_map
// expects.
struct Entry {
    uint16_t segment, physical;
};

class EmsTest : public MachineTest {
protected:
    void with_pages(uint16_t pages) {
        pc98::MachineConfig config = test::test_config();
        config.ems_pages = pages;
        remake(config);
    }
    std::vector<Entry> mappable() {
        const uint16_t n = pc98::ems_mappable_count().value;
        // The driver writes two words per frame, segment then physical number, so the array needs
        // room for 2 * n words.
        std::vector<uint16_t> words(2u * n);
        EXPECT_EQ(pc98::ems_mappable_array(words.data()), 0);
        std::vector<Entry> entries;
        for (uint16_t i = 0; i < n; ++i) entries.push_back({words[2 * i], words[2 * i + 1]});
        return entries;
    }
    // The page frames at C000h and above, as the program picks them.
    std::vector<Entry> upper_frames() {
        std::vector<Entry> upper;
        for (const Entry& e : mappable())
            if (e.segment >= 0xC000) upper.push_back(e);
        return upper;
    }
    // For allocations that should succeed. A refused one is reported here, and the handle returned
    // is then not usable.
    uint16_t allocate(uint16_t pages) {
        const pc98::EmsResult r = pc98::ems_allocate(pages);
        EXPECT_EQ(r.ah, 0);
        return r.value;
    }
    bool device_name_present() {
        // The driver is found through the segment of interrupt vector 67h, where its device header
        // has the 8-byte name at offset 0Ah.
        const uint8_t* header = pc98::segment(pc98::get_vector(0x67).segment);
        return std::memcmp(header + 0x0A, "EMMXXXX0", 8) == 0;
    }
};

TEST_F(EmsTest, DriverIsFoundAsTheProgramLooksForIt) {
    EXPECT_TRUE(device_name_present());
    EXPECT_EQ(pc98::ems_get_status(), 0);
    EXPECT_EQ(pc98::ems_unallocated_pages().value, 256);
}

TEST_F(EmsTest, MappableArrayHasConventionalFramesFirstThenFourAtC000) {
    const std::vector<Entry> all = mappable();
    ASSERT_GE(all.size(), 5u);
    EXPECT_LT(all.front().segment, 0xC000);
    // Strictly ascending segments put the conventional frames before those at C000h and rule out
    // duplicates.
    for (size_t i = 1; i < all.size(); ++i) EXPECT_LT(all[i - 1].segment, all[i].segment);
    const std::vector<Entry> upper = upper_frames();
    ASSERT_GE(upper.size(), 4u);
    // A segment counts 16-byte units, so 0x400 is 16 KB, the size of one page.
    for (const Entry& e : upper) EXPECT_EQ(e.segment % 0x400, 0) << std::hex << e.segment;
}

TEST_F(EmsTest, NoDriverWithZeroPages) {
    with_pages(0);
    EXPECT_FALSE(device_name_present());
    EXPECT_NE(pc98::ems_get_status(), 0);
    EXPECT_NE(pc98::ems_allocate(1).ah, 0);
}

TEST_F(EmsTest, TwoFramesShowTwoPagesAtOnce) {
    const std::vector<Entry> f = upper_frames();
    const uint16_t h = allocate(3);
    pc98::ems_map(static_cast<uint8_t>(f[0].physical), 0, h);
    pc98::ems_map(static_cast<uint8_t>(f[1].physical), 1, h);
    uint8_t* a = pc98::segment(f[0].segment);
    uint8_t* b = pc98::segment(f[1].segment);
    // Filling both pages whole checks that the frames do not overlap: the last byte of a must
    // still be 0x11 after b has been written.
    std::memset(a, 0x11, pc98::EMS_PAGE_BYTES);
    std::memset(b, 0x22, pc98::EMS_PAGE_BYTES);
    EXPECT_EQ(a[0], 0x11);
    EXPECT_EQ(a[pc98::EMS_PAGE_BYTES - 1], 0x11);
    EXPECT_EQ(b[0], 0x22);

    // Swap them: each frame now shows the other page, with what was written there.
    pc98::ems_map(static_cast<uint8_t>(f[0].physical), 1, h);
    pc98::ems_map(static_cast<uint8_t>(f[1].physical), 0, h);
    // The address is asked for again after each mapping, because a pointer taken earlier need not
    // follow the frame to its new page.
    EXPECT_EQ(pc98::segment(f[0].segment)[100], 0x22);
    EXPECT_EQ(pc98::segment(f[1].segment)[100], 0x11);

    // The same page in two frames is one page.
    pc98::ems_map(static_cast<uint8_t>(f[2].physical), 1, h);
    pc98::segment(f[2].segment)[5] = 0x99;
    EXPECT_EQ(pc98::segment(f[0].segment)[5], 0x99);

    // A fresh page is zero.
    pc98::ems_map(static_cast<uint8_t>(f[3].physical), 2, h);
    EXPECT_EQ(pc98::segment(f[3].segment)[0], 0);
}

TEST_F(EmsTest, HandlesKeepTheirPagesApart) {
    const std::vector<Entry> f = upper_frames();
    const uint16_t h1 = allocate(1), h2 = allocate(1);
    EXPECT_NE(h1, 0);
    EXPECT_NE(h1, h2);
    pc98::ems_map(static_cast<uint8_t>(f[0].physical), 0, h1);
    pc98::segment(f[0].segment)[0] = 1;
    // Logical page 0 of h2 is a different page from page 0 of h1, so the 1 written before is not
    // visible until h1 is mapped again.
    pc98::ems_map(static_cast<uint8_t>(f[0].physical), 0, h2);
    EXPECT_EQ(pc98::segment(f[0].segment)[0], 0);
    pc98::ems_map(static_cast<uint8_t>(f[0].physical), 0, h1);
    EXPECT_EQ(pc98::segment(f[0].segment)[0], 1);
}

TEST_F(EmsTest, ExhaustionAndFreeing) {
    with_pages(10);
    // More than the 10 pages in total is a different error from more than are free now: after 6
    // are taken, a request for 5 could be met later and gives EMS_TOO_FEW_FREE.
    EXPECT_EQ(pc98::ems_allocate(11).ah, pc98::EMS_TOO_MANY_PAGES);
    const uint16_t h1 = allocate(6);
    EXPECT_EQ(pc98::ems_unallocated_pages().value, 4);
    EXPECT_EQ(pc98::ems_allocate(5).ah, pc98::EMS_TOO_FEW_FREE);
    const uint16_t h2 = allocate(4);
    EXPECT_EQ(pc98::ems_unallocated_pages().value, 0);
    EXPECT_EQ(pc98::ems_allocate(1).ah, pc98::EMS_TOO_FEW_FREE);
    // Zero pages has its own error, even when no page is free.
    EXPECT_EQ(pc98::ems_allocate(0).ah, pc98::EMS_ZERO_PAGES);

    EXPECT_EQ(pc98::ems_free(h1), 0);
    EXPECT_EQ(pc98::ems_unallocated_pages().value, 6);
    // A handle is dead once freed, and freeing it again must not add its 6 pages to the free count
    // a second time.
    EXPECT_EQ(pc98::ems_free(h1), pc98::EMS_BAD_HANDLE);
    EXPECT_EQ(pc98::ems_free(h2), 0);
    EXPECT_EQ(pc98::ems_unallocated_pages().value, 10);
    // Succeeds only if the pages of both handles can be given out again under a single one.
    allocate(10);
}

TEST_F(EmsTest, BadMappingsAreRefused) {
    const std::vector<Entry> f = upper_frames();
    const uint16_t h = allocate(2);
    const auto p = static_cast<uint8_t>(f[0].physical);
    // The handle owns pages 0 and 1, so 2 is the first logical page out of range. The other two
    // calls have one bad argument each, and the last shows that the refusals did no harm to the
    // valid mapping.
    EXPECT_EQ(pc98::ems_map(p, 2, h), pc98::EMS_BAD_LOGICAL);
    EXPECT_EQ(pc98::ems_map(p, 0, static_cast<uint16_t>(h + 1)), pc98::EMS_BAD_HANDLE);
    EXPECT_EQ(pc98::ems_map(200, 0, h), pc98::EMS_BAD_PHYSICAL);
    EXPECT_EQ(pc98::ems_map(p, 1, h), 0);
}

TEST_F(EmsTest, AFreedPageNoLongerShowsInItsFrame) {
    const std::vector<Entry> f = upper_frames();
    const uint16_t h = allocate(1);
    pc98::ems_map(static_cast<uint8_t>(f[0].physical), 0, h);
    uint8_t* before = pc98::segment(f[0].segment);
    pc98::ems_free(h);
    uint8_t* after = pc98::segment(f[0].segment);
    // Freeing takes the page out of its frame without a call to ems_map, so the frame's address
    // changes.
    EXPECT_NE(after, before);
    after[0] = 7;   // the scratch page takes writes harmlessly
    const uint16_t h2 = allocate(1);
    pc98::ems_map(static_cast<uint8_t>(f[0].physical), 0, h2);
    // The 7 went to the scratch page and must not turn up in a newly allocated one.
    EXPECT_EQ(pc98::segment(f[0].segment)[0], 0);
}

}  // namespace
