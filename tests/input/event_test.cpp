#include <vector>

#include "input_fixture.h"

namespace {

using pc98::HostKey;

class EventTest : public test::InputTest {
protected:
    void SetUp() override {
        start_display(4);
        quiet = true;
    }
};

TEST_F(EventTest, CtrlFAndTheByteAfterItGiveNothing) {
    machine.console.press_ctrl('F');
    machine.console.type_byte('a');
    machine.console.type_byte('b');
    EXPECT_EQ(poll_event(), 0);
    EXPECT_EQ(machine.console.input.size(), 1u);
    EXPECT_EQ(poll_event(), 'b');
}

TEST_F(EventTest, CtrlFWaitsForTheByteAfterIt) {
    quiet = false;
    machine.console.press_ctrl('F');
    then([this] { machine.console.type_byte(0x06); });
    EXPECT_EQ(poll_event(), 0);
    EXPECT_TRUE(machine.console.input.empty());
    EXPECT_TRUE(steps.empty());
}

TEST_F(EventTest, ZeroByteGivesNothing) {
    machine.console.type_byte(0x00);
    machine.console.type_byte('x');
    EXPECT_EQ(poll_event(), 0);
    EXPECT_EQ(poll_event(), 'x');
}

TEST_F(EventTest, KeysArriveAsTheirCodesWithTheInstalledKeyStrings) {
    struct Case {
        HostKey key;
        KeyCode code;
    };
    const Case cases[] = {
        {HostKey::esc, KEY_ESC},          {HostKey::return_, KEY_ENTER},
        {HostKey::backspace, KEY_BS},     {HostKey::ins, KEY_INS},
        {HostKey::del, KEY_DEL},          {HostKey::up, KEY_UP},
        {HostKey::down, KEY_DOWN},        {HostKey::left, KEY_LEFT},
        {HostKey::right, KEY_RIGHT},      {HostKey::home_clr, KEY_CLR},
        {HostKey::shift_home_clr, KEY_HOME}, {HostKey::help, 0x01},
    };
    for (const Case& c : cases) {
        machine.console.press(c.key);
        EXPECT_EQ(poll_event(), c.code) << static_cast<int>(c.key);
        EXPECT_EQ(poll_event(), 0) << static_cast<int>(c.key);
    }
    for (HostKey silent : {HostKey::f1, HostKey::shift_f10, HostKey::roll_up, HostKey::roll_down}) {
        machine.console.press(silent);
        EXPECT_EQ(poll_event(), 0) << static_cast<int>(silent);
    }
}

TEST_F(EventTest, HeldButtonGivesOneEventAndReleaseNone) {
    struct Case {
        bool left;
        KeyCode code;
    };
    for (const Case c : {Case{true, MOUSE_SELECT}, Case{false, MOUSE_CANCEL}}) {
        machine.mouse.set_button(c.left, true);
        EXPECT_EQ(poll_event(), c.code);
        EXPECT_EQ(poll_event(), 0);
        machine.mouse.move_to(10, 10);
        EXPECT_EQ(poll_event(), 0);
        machine.mouse.set_button(c.left, false);
        EXPECT_EQ(poll_event(), 0);
        EXPECT_EQ(poll_event(), 0);
        EXPECT_EQ(left_was_down, 0);
        EXPECT_EQ(right_was_down, 0);
    }
}

TEST_F(EventTest, BothButtonsBetweenTwoPollsComeOneAfterTheOther) {
    machine.mouse.set_button(true, true);
    machine.mouse.set_button(false, true);
    EXPECT_EQ(poll_event(), MOUSE_SELECT);
    EXPECT_EQ(poll_event(), MOUSE_CANCEL);
    EXPECT_EQ(poll_event(), 0);

    // Both released together: two silent polls, then a new press is seen again.
    machine.mouse.set_button(true, false);
    machine.mouse.set_button(false, false);
    EXPECT_EQ(poll_event(), 0);
    EXPECT_EQ(poll_event(), 0);
    machine.mouse.set_button(false, true);
    EXPECT_EQ(poll_event(), MOUSE_CANCEL);
}

TEST_F(EventTest, PendingKeysHideTheMouseUntilTheyAreRead) {
    const int16_t x0 = mouse_x, y0 = mouse_y;
    machine.console.type_byte('x');
    machine.console.type_byte('y');
    machine.mouse.move_to(123, 45);
    machine.mouse.set_button(true, true);
    EXPECT_EQ(poll_event(), 'x');
    EXPECT_EQ(poll_event(), 'y');
    EXPECT_EQ(mouse_x, x0);
    EXPECT_EQ(mouse_y, y0);
    EXPECT_EQ(poll_event(), MOUSE_SELECT);
    EXPECT_EQ(mouse_x, 123);
    EXPECT_EQ(mouse_y, 45);
}

TEST_F(EventTest, BeepWritesTheBell) {
    beep();
    EXPECT_EQ(host.bells, 1);
    ASSERT_FALSE(machine.console.stdout_log.empty());
    EXPECT_EQ(machine.console.stdout_log.back(), '\x07');
}

// ---- The text cursor ---------------------------------------------------------------------------

class CursorTest : public EventTest {
protected:
    // The root window's cell (col, row) in colour 5, so that the block shows as colour 10.
    void place(int col, int row) {
        set_text_position(&root_window, static_cast<int16_t>(col), static_cast<int16_t>(row));
        paint(col * 8, row * 16, col * 8 + 15, row * 16 + 15, 5);
    }
    void draw_step() {
        blink_tick = 1;
        cursor_step();
    }
};

TEST_F(CursorTest, BlinksEveryFiftyInterruptsAndChainsToTheOldHandler) {
    place(10, 5);
    const test::Planes plain = snapshot();
    cursor_on();
    EXPECT_TRUE(screen_is(plain));

    const uint64_t ticks0 = machine.interrupts.ticks_delivered;
    const uint64_t bios0 = machine.interrupts.bios_15h_calls;
    std::vector<uint64_t> toggles;
    bool drawn = false;
    while (toggles.size() < 4 && machine.interrupts.ticks_delivered - ticks0 < 400) {
        machine.advance_ms(1);
        poll_event();
        const bool now = !screen_is(plain);
        if (now != drawn) {
            toggles.push_back(machine.interrupts.ticks_delivered);
            drawn = now;
            EXPECT_TRUE(rect_is(80, 80, 87, 95, drawn ? 10 : 5));
            EXPECT_TRUE(rect_is(88, 80, 95, 95, 5));
        }
    }
    ASSERT_EQ(toggles.size(), 4u);
    EXPECT_LE(toggles[0] - ticks0, 50u);
    for (size_t i = 1; i < toggles.size(); ++i) EXPECT_EQ(toggles[i] - toggles[i - 1], 50u);
    EXPECT_EQ(machine.interrupts.bios_15h_calls - bios0, machine.interrupts.ticks_delivered - ticks0);
    cursor_off();
    EXPECT_TRUE(screen_is(plain));
}

// The wait tells the host the tick it needs next: with a host that sleeps exactly until
// then (as the window host does), the cursor still blinks every 50 ticks; without the
// cursor the wait needs input only.
TEST_F(CursorTest, TheWaitNamesTheBlinkTickSoAHostCanSleepUntilThen) {
    place(10, 5);
    const test::Planes plain = snapshot();
    std::vector<uint64_t> toggles;
    bool drawn = false;
    host.on_idle = [&] {
        const pc98::IdleHint hint = std::exchange(machine.idle_hint, {});
        if (hint.kind != pc98::IdleHint::at_tick) {
            ADD_FAILURE() << "the cursor is on, but the wait named no tick";
            machine.console.type_byte('x');
            return;
        }
        while (machine.now_ms() * pc98::TIMER_HZ / 1000 < hint.tick) machine.advance_ms(1);
        if (!screen_is(plain) != drawn) {
            drawn = !drawn;
            toggles.push_back(machine.interrupts.ticks_delivered);
        }
        if (toggles.size() == 5) machine.console.type_byte('x');
    };
    EXPECT_EQ(wait_event(&root_window, 1), 'x');
    ASSERT_EQ(toggles.size(), 5u);
    EXPECT_EQ(toggles[0], 50u);
    for (size_t i = 1; i < toggles.size(); ++i) EXPECT_EQ(toggles[i] - toggles[i - 1], 50u);
    EXPECT_TRUE(screen_is(plain));

    std::vector<pc98::IdleHint::Kind> kinds;
    host.on_idle = [&] {
        kinds.push_back(std::exchange(machine.idle_hint, {}).kind);
        if (kinds.size() == 3) machine.console.type_byte('y');
    };
    EXPECT_EQ(wait_event(&root_window, 0), 'y');
    EXPECT_EQ(kinds, std::vector<pc98::IdleHint::Kind>(3, pc98::IdleHint::no_tick));
}

struct BlockCase {
    int16_t planes;
    uint16_t wide;
    int16_t top_line;
};

class CursorBlockTest : public CursorTest, public ::testing::WithParamInterface<BlockCase> {
protected:
    void SetUp() override { quiet = true; }
};

// The block inverts every plane in use over lines top_line..15, 8 or 16 pixels wide.
TEST_P(CursorBlockTest, InvertsThePlanesInUseOverItsLines) {
    const BlockCase c = GetParam();
    start_display(c.planes);
    const uint8_t mask = c.planes == 4 ? 15 : 7;
    paint(0, 0, 639, 399, 0);
    place(20, 3);
    const int x = 160, y = 48;
    const int right = x + (c.wide ? 15 : 7);
    cursor_wide = c.wide;
    cursor_top_line = c.top_line;
    cursor_on();
    draw_step();
    EXPECT_TRUE(rect_is(x, y + c.top_line, right, y + 15, static_cast<uint8_t>(5 ^ mask)));
    if (c.top_line > 0) {
        EXPECT_TRUE(rect_is(x, y, right, y + c.top_line - 1, 5));
    }
    EXPECT_TRUE(rect_is(x - 8, y, x - 1, y + 15, 0));
    EXPECT_TRUE(rect_is(right + 1, y, right + 8, y + 15, c.wide ? 0 : 5));
    EXPECT_TRUE(rect_is(x, y + 16, right, y + 16, 0));
    if (c.planes == 3) {
        for (int line = 0; line < 16; ++line)
            EXPECT_EQ(machine.vram.planes[3][(y + line) * 80 + x / 8], 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Blocks, CursorBlockTest,
                         ::testing::Values(BlockCase{4, 0, 0}, BlockCase{4, 1, 0},
                                           BlockCase{4, 0, 8}, BlockCase{3, 1, 8},
                                           BlockCase{3, 0, 0}));

TEST_F(CursorTest, OffErasesWhereTheBlockWasDrawnAfterTheTextPositionMoved) {
    place(10, 5);
    place(30, 12);
    const test::Planes plain = snapshot();
    set_text_position(&root_window, 10, 5);
    cursor_on();
    draw_step();
    EXPECT_TRUE(rect_is(80, 80, 87, 95, 10));
    set_text_position(&root_window, 30, 12);
    cursor_off();
    EXPECT_TRUE(screen_is(plain));
    EXPECT_EQ(cursor_drawn, 0);
}

TEST_F(CursorTest, OffRightAfterOnLeavesNothing) {
    place(4, 4);
    const test::Planes plain = snapshot();
    cursor_on();
    cursor_off();
    EXPECT_TRUE(screen_is(plain));

    // A tick already pending when the cursor comes on: drawn at once, erased by off.
    blink_tick = 1;
    cursor_on();
    EXPECT_FALSE(screen_is(plain));
    cursor_off();
    EXPECT_TRUE(screen_is(plain));
    EXPECT_EQ(cursor_drawn, 0);
    EXPECT_EQ(cursor_enabled, 0);
}

TEST_F(CursorTest, StepHidesAShownPointerAroundTheInversion) {
    place(1, 1);
    cursor_on();
    draw_step();  // pointer hidden: no driver calls
    EXPECT_EQ(machine.mouse.show_calls, 0u);
    EXPECT_EQ(machine.mouse.hide_calls, 0u);

    mouse_show();
    const uint32_t shows = machine.mouse.show_calls, hides = machine.mouse.hide_calls;
    draw_step();
    EXPECT_EQ(machine.mouse.hide_calls, hides + 1);
    EXPECT_EQ(machine.mouse.show_calls, shows + 1);
    EXPECT_TRUE(machine.mouse.shown);
    EXPECT_EQ(pointer_shown, 1);
    cursor_off();
}

}  // namespace
