#include "pc98/interrupts.h"

#include <gtest/gtest.h>

#include "pc98_fixture.h"

namespace {

using test::MachineTest;

// Handlers are plain functions, as on the machine; they report through these.
int program_handler_calls = 0;
int depth = 0, deepest = 0;
pc98::Vector saved;

void chaining_handler() {
    ++program_handler_calls;
    pc98::call_handler(saved);
}

// Calls into the machine from inside the handler while the clock moves on: the timer
// must not fire again inside it.
void reentering_handler() {
    ++program_handler_calls;
    deepest = std::max(deepest, ++depth);
    pc98::machine().advance_ms(100);
    pc98::get_vector(0x15);
    pc98::enable_interrupts();
    --depth;
}

void cli_handler() {
    ++program_handler_calls;
    pc98::disable_interrupts();
}

class InterruptsTest : public MachineTest {
protected:
    InterruptsTest() {
        program_handler_calls = depth = deepest = 0;
        saved = {};
    }
    // A service call, so that due ticks are delivered.
    void call_in() { pc98::get_vector(0x00); }
    uint64_t ticks() { return machine().interrupts.ticks_delivered; }
    uint64_t bios_calls() { return machine().interrupts.bios_15h_calls; }
};

TEST_F(InterruptsTest, TimerRunsAt120HzOfMachineTime) {
    struct Case {
        uint64_t ms;
        uint64_t ticks;
    };
    // 120 Hz: the n-th tick is due at n * 8.33 ms.
    const Case cases[] = {{0, 0}, {8, 0}, {9, 1}, {16, 1}, {17, 2}, {500, 60}, {1000, 120}, {2500, 300}};
    for (const Case& c : cases) {
        remake(test::test_config());
        machine().advance_ms(c.ms);
        call_in();
        EXPECT_EQ(ticks(), c.ticks) << c.ms << " ms";
        EXPECT_EQ(bios_calls(), c.ticks) << c.ms << " ms";
    }
}

TEST_F(InterruptsTest, SmallStepsAddUpToTheSameRate) {
    for (int i = 0; i < 1000; ++i) {
        machine().advance_ms(1);
        call_in();
    }
    EXPECT_EQ(ticks(), 120u);
}

TEST_F(InterruptsTest, DeliveredOnlyAtTheNextCallIntoTheMachine) {
    machine().advance_ms(1000);
    EXPECT_EQ(bios_calls(), 0u);
    pc98::dos_free(nullptr);
    EXPECT_EQ(bios_calls(), 120u);
}

TEST_F(InterruptsTest, DisablingDefersDeliveryUntilEnabled) {
    pc98::disable_interrupts();
    machine().advance_ms(1000);
    call_in();
    pc98::dos_free(nullptr);
    EXPECT_EQ(bios_calls(), 0u);
    pc98::enable_interrupts();
    EXPECT_EQ(bios_calls(), 120u);
}

TEST_F(InterruptsTest, TicksDueBeforeCliAreDeliveredByIt) {
    machine().advance_ms(100);
    pc98::disable_interrupts();
    EXPECT_EQ(bios_calls(), 12u);
    machine().advance_ms(100);
    call_in();
    EXPECT_EQ(bios_calls(), 12u);
    pc98::enable_interrupts();
    EXPECT_EQ(bios_calls(), 24u);
}

TEST_F(InterruptsTest, InstalledHandlerChainsToTheOneItReplaced) {
    saved = pc98::get_vector(pc98::MOUSE_TIMER_VECTOR);
    pc98::set_vector(pc98::MOUSE_TIMER_VECTOR, pc98::Vector{0x1234, 0x0010, &chaining_handler});
    machine().advance_ms(250);
    call_in();
    EXPECT_EQ(program_handler_calls, 30);
    EXPECT_EQ(bios_calls(), 30u);

    // Put back, the machine's own handler alone counts again.
    pc98::set_vector(pc98::MOUSE_TIMER_VECTOR, saved);
    machine().advance_ms(250);
    call_in();
    EXPECT_EQ(program_handler_calls, 30);
    EXPECT_EQ(bios_calls(), 60u);
}

TEST_F(InterruptsTest, HandlerIsNotReentered) {
    pc98::set_vector(pc98::MOUSE_TIMER_VECTOR, pc98::Vector{0x1234, 0, &reentering_handler});
    machine().advance_ms(9);
    call_in();
    EXPECT_EQ(program_handler_calls, 1);
    EXPECT_EQ(deepest, 1);
    // The ticks that fell due while it ran come at the next call, one after another.
    call_in();
    EXPECT_EQ(program_handler_calls, 13);
    EXPECT_EQ(deepest, 1);
}

TEST_F(InterruptsTest, HandlersCliDoesNotOutliveTheInterrupt) {
    pc98::set_vector(pc98::MOUSE_TIMER_VECTOR, pc98::Vector{0x1234, 0, &cli_handler});
    machine().advance_ms(100);
    call_in();
    EXPECT_EQ(program_handler_calls, 12);
    EXPECT_TRUE(machine().interrupts.enabled);
}

TEST_F(InterruptsTest, VectorsReadBackAsSet) {
    const pc98::Vector v{0xF990, 0x0120, nullptr};
    pc98::set_vector(0xA1, v);
    const pc98::Vector r = pc98::get_vector(0xA1);
    EXPECT_EQ(r.segment, 0xF990);
    EXPECT_EQ(r.offset, 0x0120);
    EXPECT_EQ(r.handler, nullptr);
}

TEST_F(InterruptsTest, TicksPassWithoutAHandlerInstalled) {
    pc98::set_vector(pc98::MOUSE_TIMER_VECTOR, pc98::Vector{});
    machine().advance_ms(1000);
    call_in();
    EXPECT_EQ(ticks(), 120u);
    EXPECT_EQ(bios_calls(), 0u);
    pc98::call_handler(pc98::Vector{});   // chaining to nothing is harmless
}

}  // namespace
