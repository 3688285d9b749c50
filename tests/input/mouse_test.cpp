/*
 * Checks the mouse layer against the simulated driver of the test machine. The tests set the
 * pointer and buttons on the machine and compare what mouse_read returns, or call the layer and
 * look at the driver's call counts and state. Detecting an absent driver needs a machine
 * configured without a mouse, hence the second fixture.
 */
#include "input_fixture.h"

namespace {

using test::InputTest;

class MouseTest : public InputTest {
protected:
    MouseTest() { quiet = true; }
};

TEST_F(MouseTest, ShowAndHideUseOneLevelOfTheDriver) {
    mouse_show();
    // The second call must not reach the driver, so that a single mouse_hide is enough to take the
    // pointer away again.
    mouse_show();
    EXPECT_EQ(machine.mouse.show_calls, 1u);
    EXPECT_TRUE(machine.mouse.shown);
    EXPECT_EQ(pointer_shown, 1);

    mouse_hide();
    EXPECT_FALSE(machine.mouse.shown);
    EXPECT_EQ(pointer_shown, 0);

    // The pointer is already hidden, so hide_calls has to stay at 1.
    mouse_hide();
    EXPECT_EQ(machine.mouse.hide_calls, 1u);
}

TEST_F(MouseTest, ReadGivesPositionAndButtonStates) {
    machine.mouse.move_to(100, 50);
    machine.mouse.set_button(true, true);
    int16_t x = 0, y = 0;
    uint16_t left = 0, right = 1;
    mouse_read(&x, &y, &left, &right);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 50);
    EXPECT_NE(left, 0);
    EXPECT_EQ(right, 0);
}

TEST_F(MouseTest, SetPositionIsWhatTheNextReadReturns) {
    mouse_set_position(12, 345);
    int16_t x = 0, y = 0;
    uint16_t left = 0, right = 0;
    mouse_read(&x, &y, &left, &right);
    EXPECT_EQ(x, 12);
    EXPECT_EQ(y, 345);
}

// In the bit-mask convention both buttons are taken from BX alone. The machine's driver
// speaks NEC's convention (BX = right button, FFFFh when down), so the left state in AX
// is ignored and a right press lights both bits.
TEST_F(MouseTest, BitMaskConventionTakesBothButtonsFromBx) {
    struct Case {
        bool left_down, right_down;
        uint16_t left, right;
    };
    const Case cases[] = {
        {false, false, 0, 0},
        {true, false, 0, 0},
        {false, true, 0xFFFF, 0xFFFF},
    };
    mouse_convention = 1;
    for (const Case& c : cases) {
        machine.mouse.set_button(true, c.left_down);
        machine.mouse.set_button(false, c.right_down);
        machine.mouse.move_to(7, 9);
        int16_t x = 0, y = 0;
        // Both start at 1, a value that no case expects, so a button state that is not written
        // shows up as a failure.
        uint16_t left = 1, right = 1;
        mouse_read(&x, &y, &left, &right);
        EXPECT_EQ(x, 7);
        EXPECT_EQ(y, 9);
        EXPECT_EQ(left, c.left) << c.left_down << c.right_down;
        EXPECT_EQ(right, c.right) << c.left_down << c.right_down;
    }
}

TEST_F(MouseTest, ResetReportsAnInstalledDriver) { EXPECT_NE(mouse_reset(), 0); }

pc98::MachineConfig no_mouse() {
    pc98::MachineConfig config = test::test_config();
    config.mouse_installed = false;
    return config;
}

// Derives from ProgramTest because the constructor of InputTest takes no configuration, and this
// machine needs its own.
class NoMouseTest : public test::ProgramTest {
protected:
    NoMouseTest() : ProgramTest(no_mouse()) {}
};

TEST_F(NoMouseTest, ResetReportsNoDriver) { EXPECT_EQ(mouse_reset(), 0); }

}  // namespace
