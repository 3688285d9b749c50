#include "hosts/headless/headless.h"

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
        host::Script script;
        std::string error;
        ASSERT_TRUE(parse_script(text, script, error)) << error;
        headless = std::make_unique<HeadlessHost>(std::move(script), ".");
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

// A wait moves the clock one timer tick at a time; each tick is delivered and followed by
// a pass of the program before the clock moves on. Seen at each return: (ms, ticks).
TEST_F(Headless, WaitMovesTheClockTickByTick) {
    use("wait 50\nkey a\n");
    std::vector<std::pair<uint64_t, uint64_t>> seen;
    while (!pc98::dos_key_available()) seen.emplace_back(machine.now_ms(), machine.interrupts.ticks_delivered);
    const std::vector<std::pair<uint64_t, uint64_t>> expected = {
        {9, 0}, {9, 1}, {17, 1}, {17, 2}, {25, 2}, {25, 3}, {34, 3}, {34, 4}, {42, 4}, {42, 5}, {50, 5}, {50, 6}};
    EXPECT_EQ(seen, expected);
}

uint64_t ticks_noted = 0;   // by the timer handler of the test below
void note_tick() { ++ticks_noted; }

// The step after a wait finds every tick that fell due handled by the program, which
// acts on its handler's note only after its polls, as the editor's text cursor does:
// for a program that polls the console only, the console and then the mouse, or the
// other way round, and waits that end at a tick or between two.
TEST(HeadlessTicks, StepAfterAWaitFindsEveryDueTickHandled) {
    enum class Poll { console, mouse };
    const std::vector<std::vector<Poll>> loops = {
        {Poll::console}, {Poll::console, Poll::mouse}, {Poll::mouse, Poll::console}};
    // Tick 1 falls due at 9 ms, tick 50 at 417, tick 51 at 425, tick 120 at 1000.
    const struct {
        uint32_t ms;
        uint64_t due;
    } waits[] = {{9, 1}, {416, 49}, {417, 50}, {426, 51}, {1000, 120}};
    for (const auto& loop : loops) {
        for (const auto& w : waits) {
            pc98::Machine machine(test::test_config());
            host::Script script;
            std::string error;
            ASSERT_TRUE(parse_script("wait " + std::to_string(w.ms) + "\nkey a\n", script, error)) << error;
            HeadlessHost headless(std::move(script), ".");
            machine.host = &headless;
            pc98::set_vector(pc98::MOUSE_TIMER_VECTOR, pc98::Vector{0x1000, 0, note_tick});
            ticks_noted = 0;
            uint64_t handled = 0;
            bool key = false;
            while (!key) {
                for (Poll p : loop) {
                    if (p == Poll::mouse) pc98::mouse_driver_read();
                    if (p == Poll::console && (key = pc98::dos_key_available())) break;
                }
                if (!key) handled = ticks_noted;   // what the handler noted, acted on
            }
            EXPECT_EQ(handled, w.due) << "wait " << w.ms << ", a loop of " << loop.size() << " polls, "
                                      << (loop[0] == Poll::console ? "console" : "mouse") << " first";
        }
    }
}

TEST_F(Headless, ShotFailureEndsTheRunWithStatusOne) {
    use("shot /nonexistent-folder/a.png\n");
    try {
        pc98::dos_key_available();
        FAIL() << "the shot did not fail";
    } catch (const pc98::ProgramExit& e) {
        EXPECT_EQ(e.status, 1);
    }
}

}  // namespace
