/*
 * Checks the mouse driver from both its ends: the host side moves the pointer and presses buttons
 * on the MouseDriver object, and the program side calls the mouse_driver functions and looks at
 * the returned registers. Position comes back in cx and dx, the buttons in ax and bx. A read also
 * clears the changed flag, so the order of reads and moves matters.
 */
#include "pc98/mouse_driver.h"

#include <gtest/gtest.h>

#include "pc98_fixture.h"

namespace {

using test::MachineTest;

class MouseTest : public MachineTest {
protected:
    // A read with nothing new runs the host's idle, so the idle is made to do nothing and cannot
    // disturb the state under test.
    MouseTest() { host.on_idle = [] {}; }
    pc98::MouseDriver& mouse() { return machine().mouse; }
};

struct Point {
    int x, y;
};
struct ClampCase {
    Point to, expected;
};
// Both limits are inclusive and each axis is clamped by itself: (-500, 1000) becomes (0, 399).
const ClampCase CLAMP_CASES[] = {
    {{100, 50}, {100, 50}}, {{0, 0}, {0, 0}},       {{639, 399}, {639, 399}},
    {{640, 400}, {639, 399}}, {{-1, -1}, {0, 0}},   {{-500, 1000}, {0, 399}},
    {{32767, -32768}, {639, 0}},
};

TEST_F(MouseTest, HostMovesAreClampedToTheScreen) {
    for (const ClampCase& c : CLAMP_CASES) {
        mouse().move_to(c.to.x, c.to.y);
        const pc98::MouseRegs r = pc98::mouse_driver_read();
        EXPECT_EQ(r.cx, c.expected.x) << c.to.x << "," << c.to.y;
        EXPECT_EQ(r.dx, c.expected.y) << c.to.x << "," << c.to.y;
    }
}

TEST_F(MouseTest, SetPositionIsClampedAndReadBack) {
    for (const ClampCase& c : CLAMP_CASES) {
        // The cast turns -1 into 0xFFFF. The driver must take that as signed to give 0; as 65535
        // it would clamp to 639.
        pc98::mouse_driver_set_position(static_cast<uint16_t>(c.to.x), static_cast<uint16_t>(c.to.y));
        const pc98::MouseRegs r = pc98::mouse_driver_read();
        EXPECT_EQ(r.cx, c.expected.x) << c.to.x << "," << c.to.y;
        EXPECT_EQ(r.dx, c.expected.y) << c.to.x << "," << c.to.y;
    }
}

TEST_F(MouseTest, ButtonsReadFfffWhilePressed) {
    struct Case {
        bool left, right;
        uint16_t ax, bx;
    };
    const Case cases[] = {
        {false, false, 0, 0}, {true, false, 0xFFFF, 0}, {false, true, 0, 0xFFFF}, {true, true, 0xFFFF, 0xFFFF},
    };
    for (const Case& c : cases) {
        mouse().set_button(true, c.left);
        mouse().set_button(false, c.right);
        const pc98::MouseRegs r = pc98::mouse_driver_read();
        EXPECT_EQ(r.ax, c.ax);
        EXPECT_EQ(r.bx, c.bx);
    }
}

TEST_F(MouseTest, ResetShowAndHide) {
    EXPECT_EQ(pc98::mouse_driver_reset(), 0xFFFF);
    EXPECT_FALSE(mouse().shown);
    pc98::mouse_driver_show();
    EXPECT_TRUE(mouse().shown);
    pc98::mouse_driver_hide();
    EXPECT_FALSE(mouse().shown);
    pc98::mouse_driver_show();
    EXPECT_EQ(pc98::mouse_driver_reset(), 0xFFFF);
    EXPECT_FALSE(mouse().shown);   // a reset hides the pointer
    // The counters survive a reset, and the hiding done by a reset is not counted as a hide call.
    EXPECT_EQ(mouse().show_calls, 2u);
    EXPECT_EQ(mouse().hide_calls, 1u);
}

TEST_F(MouseTest, WithoutADriverResetGivesZeroAndNothingHappens) {
    pc98::MachineConfig config = test::test_config();
    config.mouse_installed = false;
    remake(config);
    EXPECT_EQ(pc98::mouse_driver_reset(), 0);
    pc98::mouse_driver_show();
    EXPECT_FALSE(mouse().shown);
    EXPECT_EQ(mouse().show_calls, 0u);
}

TEST_F(MouseTest, OnlyRealChangesCount) {
    // Clears whatever change is pending from the start, so the flag below can only come from the
    // calls that follow.
    pc98::mouse_driver_read();
    mouse().move_to(320, 200);   // where it already is
    mouse().set_button(true, false);
    EXPECT_FALSE(mouse().changed);
    mouse().move_to(321, 200);
    EXPECT_TRUE(mouse().changed);
    pc98::mouse_driver_read();
    EXPECT_FALSE(mouse().changed);
    mouse().set_button(false, true);
    EXPECT_TRUE(mouse().changed);
}

}  // namespace
