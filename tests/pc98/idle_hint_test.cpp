#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "pc98_fixture.h"

namespace {

using pc98::IdleHint;

// The idle hint's lifetime: it is for the next poll, used once by the host's idle, and
// dropped by a poll that does not idle; a poll without one gives the host none.
class IdleHintTest : public test::MachineTest {
protected:
    IdleHintTest() {
        host.on_idle = [this] { seen.push_back(std::exchange(machine().idle_hint, {})); };
    }
    std::vector<IdleHint> seen;
};

TEST_F(IdleHintTest, AHintIsForTheNextPollOnly) {
    pc98::idle_hint(10);
    pc98::dos_key_available();
    pc98::mouse_driver_read();   // no word given for this poll
    pc98::idle_hint(pc98::IDLE_NO_TICK);
    pc98::mouse_driver_read();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].kind, IdleHint::at_tick);
    EXPECT_EQ(seen[0].tick, 10u);
    EXPECT_EQ(seen[1].kind, IdleHint::none_given);
    EXPECT_EQ(seen[2].kind, IdleHint::no_tick);

    // A poll that finds input does not idle, and its word does not outlive it.
    seen.clear();
    pc98::idle_hint(pc98::IDLE_NO_TICK);
    machine().console.type_byte('a');
    EXPECT_TRUE(pc98::dos_key_available());
    EXPECT_EQ(pc98::dos_read_key(), 'a');
    pc98::idle_hint(3);
    machine().mouse.move_to(5, 5);
    pc98::mouse_driver_read();
    pc98::dos_key_available();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].kind, IdleHint::none_given);
    EXPECT_EQ(machine().idle_hint.kind, IdleHint::none_given);
}

// The count is taken from the ticks delivered so far: giving the hint delivers nothing,
// so ticks that fell due meanwhile do not push the tick it names later.
TEST_F(IdleHintTest, TheTickIsCountedFromTheTicksDelivered) {
    machine().advance_ms(100);   // 12 ticks due, none delivered yet
    pc98::idle_hint(5);
    EXPECT_EQ(machine().interrupts.ticks_delivered, 0u);
    EXPECT_EQ(machine().idle_hint.kind, IdleHint::at_tick);
    EXPECT_EQ(machine().idle_hint.tick, 5u);
}

}  // namespace
