/*
 * Checks which hot zone is hovered, how it is highlighted and which code a wait returns, by
 * feeding scripted input to wait_event and dialog_wait. A test typically registers zone arrays on
 * a window, queues steps with then() and starts a wait, during which the steps run in order. A
 * step that moves the pointer is followed by another that checks the outcome, because hovering is
 * worked out between the two. The registered records hang on the global zone_lists, which the
 * fixture empties after a test. The last tests call invert_zone and window_under_mouse directly,
 * without a wait.
 */
#include "input_fixture.h"

namespace {

// Two windows side by side, painted in their background colours 1 and 2.
class ZonesTest : public test::InputTest {
protected:
    void SetUp() override {
        start_display(4);
        // 20 columns by 6 rows of 8x16 cells under a 16-pixel title. Text starts 8 pixels in from
        // the left and right below the title, so cell (0, 0) of a is at x 88, y 64.
        a = window_open(80, 48, 20, 6, 8, 16, 16, false);
        b = window_open(400, 200, 20, 6, 8, 16, 16, false);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        set_window_colors(a, 7, 1);
        set_window_colors(b, 7, 2);
        paint_window(a, 1);
        paint_window(b, 2);
        // Outside both windows, so no zone is hovered before a step moves the pointer.
        machine.mouse.move_to(0, 0);
    }
    // zone_lists outlives a test, while the arrays its records point to may be locals of the test
    // body. Unregistering takes the newest record of an array, so passing the head's own array
    // pops the head until the list is empty.
    void TearDown() override {
        while (zone_lists) unregister_zones(zone_lists->zones);
    }

    Window* a = nullptr;
    Window* b = nullptr;
    // Column, row, width in cells, and the code for a button press; width 0 ends the array. Zone 0
    // covers columns 2..6 of row 1 and has no code, zone 1 covers columns 0..3 of row 3 and
    // answers 'Q'.
    HotZone zones_a[3] = {{2, 1, 5, 0}, {0, 3, 4, 'Q'}, {0, 0, 0, 0}};
    HotZone zones_b[2] = {{2, 1, 5, 0}, {0, 0, 0, 0}};
};

TEST_F(ZonesTest, OnlyTheWaitedWindowsZonesAreFoundAndHighlighted) {
    register_zones(a, zones_a, 5);   // planes 1 ^ 5: background 1 shows as 5
    register_zones(b, zones_b, 6);
    const test::Planes plain = snapshot();
    // This cell lies in zone 0 of b, but the wait below is for a, so nothing may be hovered or
    // inverted.
    then([&] { point_at_cell(b, 3, 1); });
    then([&] {
        EXPECT_EQ(hovered_zone, -1);
        EXPECT_TRUE(screen_is(plain));
        point_at_cell(a, 3, 1);
    });
    then([&] {
        EXPECT_EQ(hovered_zone, 0);
        // Background 1 XOR planes 4 gives 5 in the five cells of the zone. The next checks show
        // that the neighbours in columns 1 and 7, the row above and the same cells of b keep their
        // colour.
        EXPECT_TRUE(cells_are(a, 2, 1, 5, 5));
        EXPECT_TRUE(cells_are(a, 1, 1, 1, 1));
        EXPECT_TRUE(cells_are(a, 7, 1, 1, 1));
        EXPECT_TRUE(cells_are(a, 2, 0, 5, 1));
        EXPECT_TRUE(cells_are(b, 2, 1, 5, 2));
        point_at_cell(a, 1, 3);
    });
    then([&] {
        EXPECT_EQ(hovered_zone, 1);
        EXPECT_TRUE(cells_are(a, 0, 3, 4, 5));
        // Moving to another zone must restore the one left behind before or as the new one is
        // inverted.
        EXPECT_TRUE(cells_are(a, 2, 1, 5, 1));
        machine.console.type_byte('k');
    });
    EXPECT_EQ(wait_event(a, 0), 'k');
    // The wait takes the highlight off the screen when it ends but leaves hovered_zone set, so a
    // caller can still tell where the pointer was.
    EXPECT_EQ(hovered_zone, 1);
    EXPECT_TRUE(screen_is(plain));
    EXPECT_TRUE(steps.empty());
}

TEST_F(ZonesTest, NewerRegistrationOfTheSameWindowIsSearchedFirst) {
    HotZone older[2] = {{0, 1, 10, 0}, {0, 0, 0, 0}};
    HotZone newer[3] = {{8, 0, 2, 0}, {2, 1, 3, 0}, {0, 0, 0, 0}};
    register_zones(a, older, 5);
    register_zones(a, newer, 6);   // background 1 shows as 6
    // Column 3 of row 1 lies in both arrays. The newer one wins with its index 1, and only its
    // three cells are inverted, not the ten of the older zone.
    then([&] { point_at_cell(a, 3, 1); });
    then([&] {
        EXPECT_EQ(hovered_zone, 1);
        EXPECT_TRUE(cells_are(a, 2, 1, 3, 6));
        EXPECT_TRUE(cells_are(a, 0, 1, 2, 1));
        // Column 7 is outside columns 2..4 of the newer zone, so the search falls through to the
        // older array. hovered_zone is an index within the array that matched, hence 0 here.
        point_at_cell(a, 7, 1);
    });
    then([&] {
        EXPECT_EQ(hovered_zone, 0);
        EXPECT_TRUE(cells_are(a, 0, 1, 10, 5));
        machine.console.type_byte(' ');
    });
    EXPECT_EQ(wait_event(a, 0), ' ');
    EXPECT_EQ(hovered_zone, 0);

    // With the newer record gone, the same cell (3, 1) now finds zone 0 of the older array.
    unregister_zones(newer);
    then([&] { point_at_cell(a, 3, 1); });
    then([&] { machine.console.type_byte(' '); });
    wait_event(a, 0);
    EXPECT_EQ(hovered_zone, 0);
}

// A window opened over part of a zone: the covered cells do not hover it, the rest does.
TEST_F(ZonesTest, ZoneCoveredByAnotherWindowIsNotHoveredThere) {
    HotZone zones[2] = {{0, 1, 12, 0}, {0, 0, 0, 0}};
    register_zones(a, zones, 5);
    Window* cover = window_open(static_cast<int16_t>(cell_x(a, 6)), 64, 4, 1, 8, 16, 0, false);
    ASSERT_NE(cover, nullptr);   // y 64..87: row 0 and the top half of row 1 of a
    // x is 80 + 8 + 7 * 8 + 4 = 148, inside the cover. Row 1 of a spans y 80..95, so y 84 falls on
    // the cover and y 92 on the visible lower half of the same cell.
    const int x = cell_x(a, 7) + 4;
    then([&] { machine.mouse.move_to(x, 84); });
    then([&] {
        EXPECT_EQ(hovered_zone, -1);
        machine.mouse.move_to(x, 92);
    });
    then([&] {
        EXPECT_EQ(hovered_zone, 0);
        machine.mouse.move_to(x, 84);
    });
    then([&] {
        EXPECT_EQ(hovered_zone, -1);
        point_at_cell(a, 2, 1);
    });
    // The zone's code is 0, so the press comes back as the plain MOUSE_SELECT although a zone is
    // hovered.
    then([&] { machine.mouse.set_button(true, true); });
    EXPECT_EQ(wait_event(a, 0), MOUSE_SELECT);
    EXPECT_EQ(hovered_zone, 0);
    window_close(cover);
}

TEST_F(ZonesTest, NegativeColourHighlightsNothingButTheZoneIsStillFollowed) {
    register_zones(a, zones_a, -1);
    // A negative colour is stored as planes 0, and inverting no planes changes nothing on the
    // screen.
    EXPECT_EQ(zone_lists->planes, 0);
    const test::Planes plain = snapshot();
    then([&] { point_at_cell(a, 1, 3); });
    then([&] {
        EXPECT_EQ(hovered_zone, 1);
        EXPECT_TRUE(screen_is(plain));
        machine.console.type_byte('z');
    });
    EXPECT_EQ(wait_event(a, 0), 'z');
    EXPECT_EQ(hovered_zone, 1);
    EXPECT_TRUE(screen_is(plain));
}

TEST_F(ZonesTest, TitleBarAndMarginMatchNoZone) {
    HotZone zones[2] = {{0, 0, 10, 0}, {0, 0, 0, 0}};
    register_zones(a, zones, 5);
    then([&] { machine.mouse.move_to(cell_x(a, 2), a->y + 8); });   // title bar: row -1
    then([&] {
        EXPECT_EQ(hovered_zone, -1);
        machine.mouse.move_to(a->x + 4, cell_y(a, 0) + 4);   // left margin: column -1
    });
    then([&] {
        EXPECT_EQ(hovered_zone, -1);
        machine.mouse.move_to(cell_x(a, 2), cell_y(a, 0));
    });
    then([&] {
        EXPECT_EQ(hovered_zone, 0);
        machine.console.type_byte('.');
    });
    wait_event(a, 0);
}

TEST_F(ZonesTest, ZoneCodeReplacesOnlyButtonPresses) {
    struct Case {
        std::function<void(pc98::Machine&)> input;
        int16_t col;   // pointer cell in row 3
        KeyCode expected;
    };
    // Zone 1 ends at column 3, so column 1 is inside it and column 8 outside. Inside, the left
    // button, the right one or both give 'Q', while the Enter key keeps its own code; outside, the
    // right button stays MOUSE_CANCEL.
    const Case cases[] = {
        {[](pc98::Machine& m) { m.mouse.set_button(true, true); }, 1, 'Q'},
        {[](pc98::Machine& m) { m.mouse.set_button(false, true); }, 1, 'Q'},
        {[](pc98::Machine& m) {
             m.mouse.set_button(true, true);
             m.mouse.set_button(false, true);
         }, 1, 'Q'},
        {[](pc98::Machine& m) { m.console.press(pc98::HostKey::return_); }, 1, KEY_ENTER},
        {[](pc98::Machine& m) { m.mouse.set_button(false, true); }, 8, MOUSE_CANCEL},
    };
    register_zones(a, zones_a, 5);
    for (const Case& c : cases) {
        // The previous case left its buttons down, and a press is noticed only as a change from up
        // to down. Without these releases the next case's press would go unseen.
        machine.mouse.set_button(true, false);
        machine.mouse.set_button(false, false);
        quiet = true;   // two polls take in both releases
        poll_event();
        poll_event();
        quiet = false;
        ASSERT_EQ(left_was_down | right_was_down, 0);
        then([&] { point_at_cell(a, c.col, 3); });
        then([&] { c.input(machine); });
        EXPECT_EQ(wait_event(a, 0), c.expected) << c.col;
        EXPECT_EQ(hovered_zone, c.col < 4 ? 1 : -1);
    }
}

TEST_F(ZonesTest, ArrayWhoseFirstZoneIsEmptyHasNoZones) {
    // The width 0 in the first entry ends the array at once, so the ten-cell zone after it is
    // never reached and the press is not tied to any zone.
    HotZone none[2] = {{0, 0, 0, 0}, {0, 0, 10, 0}};
    register_zones(a, none, 5);
    then([&] { point_at_cell(a, 2, 0); });
    then([&] { machine.mouse.set_button(true, true); });
    EXPECT_EQ(wait_event(a, 0), MOUSE_SELECT);
    EXPECT_EQ(hovered_zone, -1);
}

TEST_F(ZonesTest, PointerAndCodeAccessOnlyDuringTheWait) {
    then([&] {
        EXPECT_TRUE(machine.mouse.shown);
        EXPECT_EQ(pointer_shown, 1);
        EXPECT_EQ(machine.crt.kcg_mode, 0);
        machine.console.type_byte('w');
    });
    // The first step sees the pointer shown and kcg_mode 0 while the wait runs; both must be put
    // back by the time it returns. The wait also makes b the current window with its text position
    // at cell (0, 0).
    EXPECT_EQ(dialog_wait(b), 'w');
    EXPECT_FALSE(machine.mouse.shown);
    EXPECT_EQ(pointer_shown, 0);
    EXPECT_EQ(machine.crt.kcg_mode, 1);
    EXPECT_EQ(current_window, b);
    EXPECT_EQ(b->cur_x, b->x + 8);
    EXPECT_EQ(b->cur_y, b->y + b->title_h);
}

TEST_F(ZonesTest, WaitWithCursorBlinksAndLeavesNoBlock) {
    set_text_position(a, 3, 2);
    const test::Planes plain = snapshot();
    then([&] {
        machine.advance_ms(1000);   // blink ticks, delivered at the program's next call
        machine.mouse.move_to(5, 5);
    });
    // The screen differs from the snapshot here because the blink has drawn the cursor block. The
    // wait must erase it before returning, whichever blink phase the key arrives in.
    then([&] {
        EXPECT_EQ(cursor_enabled, 1);
        EXPECT_FALSE(screen_is(plain));
        machine.console.type_byte('c');
    });
    EXPECT_EQ(wait_event(a, 1), 'c');
    EXPECT_EQ(cursor_enabled, 0);
    EXPECT_TRUE(screen_is(plain));
}

TEST_F(ZonesTest, RegisterAndUnregisterKeepAStackOfRecords) {
    const size_t blocks = machine.memory.block_count();
    register_zones(a, zones_a, 5);
    register_zones(b, zones_b, 5);
    register_zones(a, zones_a, 4);
    // A null array adds no record, so the head is still the registration with planes 1 ^ 4 and
    // just three blocks have been allocated.
    register_zones(a, nullptr, 5);
    ASSERT_NE(zone_lists, nullptr);
    EXPECT_EQ(zone_lists->planes, 1 ^ 4);
    EXPECT_EQ(machine.memory.block_count(), blocks + 3);

    HotZone stranger[1] = {{0, 0, 0, 0}};
    // An array that was not registered, or null, must leave the list and its memory as they were.
    unregister_zones(stranger);
    unregister_zones(nullptr);
    EXPECT_EQ(machine.memory.block_count(), blocks + 3);

    unregister_zones(zones_a);   // the newest registration of zones_a
    ASSERT_NE(zone_lists, nullptr);
    EXPECT_EQ(zone_lists->zones, zones_b);
    ASSERT_NE(zone_lists->next, nullptr);
    // The older registration of zones_a survives below zones_b, recognisable by its planes 1 ^ 5 =
    // 4 where the removed one had 5.
    EXPECT_EQ(zone_lists->next->planes, 1 ^ 5);
    unregister_zones(zones_a);
    unregister_zones(zones_b);
    EXPECT_EQ(zone_lists, nullptr);
    EXPECT_EQ(machine.memory.block_count(), blocks);
}

TEST_F(ZonesTest, RecordThatCannotBeAllocatedRegistersNothing) {
    // Makes the next allocation fail, which is the one for the record.
    machine.memory.fail_nth(1);
    register_zones(a, zones_a, 5);
    EXPECT_EQ(zone_lists, nullptr);
    const test::Planes plain = snapshot();
    then([&] { point_at_cell(a, 3, 1); });
    then([&] {
        EXPECT_EQ(hovered_zone, -1);
        EXPECT_TRUE(screen_is(plain));
        machine.console.type_byte('n');
    });
    wait_event(a, 0);
}

// Window at (160, 80) with 8x18 cells and a 20-pixel title: the cells of column 2..4 of
// row 1 are x 184..207, y 118..135.
TEST_F(ZonesTest, InvertZoneInvertsTheCellsInTheGivenPlanes) {
    Window* w = window_open(160, 80, 16, 4, 8, 18, 20, false);
    ASSERT_NE(w, nullptr);
    paint_window(w, 1);
    const test::Planes plain = snapshot();
    invert_zone(w, 2, 1, 3, 0);
    EXPECT_TRUE(screen_is(plain));

    // Background 1 XOR 5 gives 4 in the 3 * 8 pixel columns of the zone. The strips one cell to
    // either side and one line above and below catch an off-by-one, and a second call with the
    // same planes undoes the first.
    invert_zone(w, 2, 1, 3, 0b0101);
    EXPECT_TRUE(rect_is(184, 118, 207, 135, 1 ^ 0b0101));
    EXPECT_TRUE(rect_is(176, 118, 183, 135, 1));
    EXPECT_TRUE(rect_is(208, 118, 215, 135, 1));
    EXPECT_TRUE(rect_is(184, 117, 207, 117, 1));
    EXPECT_TRUE(rect_is(184, 136, 207, 136, 1));
    invert_zone(w, 2, 1, 3, 0b0101);
    EXPECT_TRUE(screen_is(plain));
    window_close(w);
}

class WindowUnderMouseTest : public test::InputTest {};

TEST_F(WindowUnderMouseTest, IsTheTopmostWindowAtThePointerAsLastRead) {
    start_display(4);
    Window* a = window_open(40, 40, 20, 4, 8, 16, 16, false);   // 40..199 x 40..127
    Window* b = window_open(160, 32, 20, 4, 8, 16, 16, true);   // 160..327 x 32..127
    ASSERT_TRUE(a && b);
    // Set directly, with no poll, since the function goes by these variables and not by the mouse
    // itself. Both windows cover (170, 100), and b wins as the one opened later; at x 100 only a
    // is left.
    mouse_x = 170;
    mouse_y = 100;
    EXPECT_EQ(window_under_mouse(), b);
    mouse_x = 100;
    EXPECT_EQ(window_under_mouse(), a);
    mouse_x = 0;
    mouse_y = 0;
    EXPECT_EQ(window_under_mouse(), nullptr);
    window_close(b);
    window_close(a);
}

}  // namespace
