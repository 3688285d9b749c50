#include "pc98/memory.h"

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "pc98_fixture.h"

namespace {

using test::MachineTest;

class MemoryTest : public MachineTest {
protected:
    void with_kb(uint32_t kb) {
        pc98::MachineConfig config = test::test_config();
        config.conv_kb = kb;
        remake(config);
    }
    size_t free_bytes() { return machine().memory.free_bytes; }
};

TEST_F(MemoryTest, BudgetIsTakenInParagraphs) {
    EXPECT_EQ(free_bytes(), 400u * 1024);
    struct Case {
        size_t bytes, taken;
    };
    const Case cases[] = {{1, 16}, {16, 16}, {17, 32}, {16384, 16384}, {0, 0}};
    for (const Case& c : cases) {
        const size_t before = free_bytes();
        void* p = pc98::dos_alloc(c.bytes);
        ASSERT_NE(p, nullptr) << c.bytes;
        EXPECT_EQ(before - free_bytes(), c.taken) << c.bytes;
        pc98::dos_free(p);
        EXPECT_EQ(free_bytes(), before) << c.bytes;
    }
}

TEST_F(MemoryTest, ExhaustedBudgetFailsUntilSomethingIsFreed) {
    with_kb(64);
    std::vector<void*> blocks;
    for (int i = 0; i < 4; ++i) blocks.push_back(pc98::dos_alloc(16384));
    for (void* b : blocks) EXPECT_NE(b, nullptr);
    EXPECT_EQ(free_bytes(), 0u);
    EXPECT_EQ(pc98::dos_alloc(1), nullptr);
    pc98::dos_free(blocks[2]);
    EXPECT_EQ(pc98::dos_alloc(16385), nullptr);
    EXPECT_NE(pc98::dos_alloc(16384), nullptr);
}

TEST_F(MemoryTest, FailsTheNthAllocationFromNow) {
    for (uint64_t n = 1; n <= 4; ++n) {
        remake(test::test_config());
        machine().memory.fail_nth(n);
        for (uint64_t i = 1; i <= 6; ++i) {
            void* p = pc98::dos_alloc(100);
            EXPECT_EQ(p == nullptr, i == n) << "n " << n << ", allocation " << i;
        }
        EXPECT_EQ(machine().memory.allocations, 5u);
        EXPECT_EQ(free_bytes(), 400u * 1024 - 5 * 112);
    }
}

TEST_F(MemoryTest, BlocksAreZeroedAndSeparate) {
    auto* a = static_cast<uint8_t*>(pc98::dos_alloc(64));
    auto* b = static_cast<uint8_t*>(pc98::dos_alloc(64));
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(a[i], 0);
        a[i] = 0xFF;
    }
    EXPECT_EQ(b[0], 0);
}

// The host memory of a block given back is used again for the next of its size: it must
// come as a fresh block does, zero-filled but for the bytes the caller said it writes,
// and taken from the budget again.
TEST_F(MemoryTest, ABlockTakenAgainComesAsAFreshOne) {
    struct Case {
        size_t bytes, overwritten;
    };
    const Case cases[] = {{64, 0}, {64, 10}, {100, 100}, {16384, 16000}, {0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        const size_t before = free_bytes();
        const size_t taken = (c.bytes + 15) / 16 * 16;
        auto* first = static_cast<uint8_t*>(pc98::dos_alloc(c.bytes));
        ASSERT_NE(first, nullptr);
        std::fill(first, first + std::max<size_t>(taken, 1), uint8_t{0xA5});
        pc98::dos_free(first);
        EXPECT_EQ(free_bytes(), before);
        auto* again = static_cast<uint8_t*>(pc98::dos_alloc(c.bytes, c.overwritten));
        ASSERT_EQ(again, first);   // the kept memory, not a new host block
        EXPECT_EQ(before - free_bytes(), taken);
        EXPECT_EQ(machine().memory.taken(again), taken);
        for (size_t i = c.overwritten; i < std::max<size_t>(taken, 1); ++i)
            ASSERT_EQ(again[i], 0) << "byte " << i;
        pc98::dos_free(again);
        EXPECT_EQ(machine().memory.taken(again), 0u);   // no longer a block
    }
}

#if defined(__SANITIZE_ADDRESS__)
// A kept block is still freed memory to the sanitizer build until it is handed out again.
TEST_F(MemoryTest, AKeptBlockIsUnreadableUnderTheSanitizer) {
    auto* block = static_cast<volatile uint8_t*>(pc98::dos_alloc(64));
    block[0] = 1;
    pc98::dos_free(const_cast<uint8_t*>(block));
    EXPECT_DEATH(block[3] = 2, "use-after-poison");
}
#endif

TEST_F(MemoryTest, FreeingNullOrUnknownDoesNothing) {
    const size_t before = free_bytes();
    int local = 0;
    pc98::dos_free(nullptr);
    pc98::dos_free(&local);
    void* p = pc98::dos_alloc(32);
    pc98::dos_free(p);
    pc98::dos_free(p);   // a second free is not a second refund
    EXPECT_EQ(free_bytes(), before);
}

}  // namespace
