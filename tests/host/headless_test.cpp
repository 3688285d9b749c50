#include "host/headless.h"

#include <gtest/gtest.h>

#include "support/machine_test.h"

namespace {

using host::HeadlessHost;
using host::parse_script;

TEST(NextTick, MillisecondsToTheNextTimerTick) {
    // Ticks of 120 Hz fall due at 0, 9, 17, 25, 34, ... ms (the first ms at or past k/120 s).
    struct Case {
        uint64_t now, to_next;
    };
    const Case cases[] = {{0, 9}, {8, 1}, {9, 8}, {16, 1}, {17, 8}, {25, 9}, {1000, 9}, {999, 1}};
    for (const auto& c : cases) EXPECT_EQ(host::ms_to_next_tick(c.now), c.to_next) << c.now;
}

TEST(NextTick, MillisecondsUntilSeveralTicksHaveFallenDue) {
    // Tick 4 falls due at 34 ms, tick 7 at 59, tick 8 at 67, tick 123 at 1025.
    struct Case {
        uint64_t now, ticks, wait;
    };
    const Case cases[] = {{0, 4, 34}, {8, 4, 26}, {33, 1, 1}, {33, 4, 26}, {34, 4, 33}, {999, 4, 26}, {9, 1, 8}};
    for (const auto& c : cases) EXPECT_EQ(host::ms_to_tick(c.now, c.ticks), c.wait) << c.now << " +" << c.ticks;
}

class Headless : public test::MachineFixture {
protected:
    void use(const std::string& text) {
        auto r = parse_script(text);
        ASSERT_EQ(r.error, "");
        headless = std::make_unique<HeadlessHost>(r.script, ".");
        machine.host = headless.get();
    }
    std::unique_ptr<HeadlessHost> headless;
};

// Each wait of the program carries out exactly one step, so a press is always seen
// before the release that follows it.
TEST_F(Headless, OneStepPerWait) {
    use("type ab\nclick left 10 20\nkey q\n");
    EXPECT_TRUE(pc98::dos_key_available());
    EXPECT_EQ(headless->steps_done(), 1u);
    EXPECT_EQ(pc98::dos_read_key(), 'a');
    EXPECT_EQ(pc98::dos_read_key(), 'b');

    auto r = pc98::mouse_driver_read();
    EXPECT_EQ(headless->steps_done(), 2u);
    EXPECT_EQ(r.cx, 10);
    EXPECT_EQ(r.dx, 20);
    EXPECT_EQ(r.ax, 0);
    EXPECT_EQ(pc98::mouse_driver_read().ax, 0xFFFF);
    EXPECT_EQ(pc98::mouse_driver_read().ax, 0);
    EXPECT_EQ(headless->steps_done(), 4u);

    EXPECT_EQ(pc98::dos_read_key(), 'q');
    try {
        pc98::dos_key_available();
        FAIL() << "the run went on after the script";
    } catch (const pc98::ProgramExit& e) {
        EXPECT_EQ(e.status, host::EXIT_SCRIPT_RAN_OUT);
    }
}

// A wait moves the clock one timer tick at a time, each a separate return to the program.
TEST_F(Headless, WaitMovesTheClockTickByTick) {
    use("wait 50\nkey a\n");
    std::vector<uint64_t> seen;
    while (!pc98::dos_key_available()) seen.push_back(machine.now_ms());
    EXPECT_EQ(seen, (std::vector<uint64_t>{9, 17, 25, 34, 42, 50}));
    EXPECT_EQ(machine.interrupts.ticks_delivered, 6u);
}

TEST_F(Headless, ShotFailureEndsTheRunWithStatusOne) {
    auto r = parse_script("shot /nonexistent-folder/a.png\n");
    ASSERT_EQ(r.error, "");
    headless = std::make_unique<HeadlessHost>(r.script, ".");
    machine.host = headless.get();
    try {
        pc98::dos_key_available();
        FAIL() << "the shot did not fail";
    } catch (const pc98::ProgramExit& e) {
        EXPECT_EQ(e.status, 1);
    }
}

}  // namespace
