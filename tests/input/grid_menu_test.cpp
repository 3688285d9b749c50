#include <string>
#include <vector>

#include "input_fixture.h"

namespace {

using pc98::HostKey;

// The slot menu's window: (160, 80), 16 columns, 10 rows of 8x18 cells, a 20-pixel title.
// One column of items: colw = 14, item point x = 160 + 10 * 8 = 240, y = 109 + 18 r.
class GridMenuTest : public test::InputTest {
protected:
    void SetUp() override {
        start_display(4);
        for (int i = 0; i < 10; ++i) texts.push_back("SAVE" + std::to_string(i));
        for (const std::string& t : texts) items.push_back(reinterpret_cast<const uint8_t*>(t.c_str()));
        w = window_open(160, 80, 16, 10, 8, 18, 20, false);
        ASSERT_NE(w, nullptr);
        set_window_colors(w, 7, 15);
        paint_window(w, 15);
        machine.mouse.move_to(20, 20);
        blocks = machine.memory.block_count();
    }

    int16_t run(int16_t columns, int16_t rows, int16_t initial, int16_t highlight = 1) {
        const int16_t result = grid_menu(w, items.data(), columns, rows, initial, 0, highlight);
        EXPECT_EQ(zone_lists, nullptr);
        EXPECT_EQ(machine.memory.block_count(), blocks);
        EXPECT_FALSE(machine.mouse.shown);
        return result;
    }
    static int point_y(int r) { return 109 + 18 * r; }
    void key(HostKey k) { machine.console.press(k); }

    std::vector<std::string> texts;
    std::vector<const uint8_t*> items;
    Window* w = nullptr;
    size_t blocks = 0;
};

TEST_F(GridMenuTest, LeftClickOnAnItemReturnsItsIndex) {
    then([&] { machine.mouse.move_to(240, point_y(2)); });
    then([&] {
        EXPECT_EQ(hovered_zone, 2);
        // The highlight covers the zone, the free column before the text included.
        EXPECT_TRUE(cells_are(w, 0, 2, 1, 1));
        EXPECT_TRUE(cells_are(w, 0, 1, 1, 15));
        machine.mouse.set_button(true, true);
    });
    EXPECT_EQ(run(1, 10, -1), 2);
    EXPECT_TRUE(cells_are(w, 0, 2, 1, 15));
    EXPECT_FALSE(cells_are(w, 1, 2, 5, 15));   // the text of the item stays on the window
    EXPECT_EQ(w->fg, 0);
}

TEST_F(GridMenuTest, EndsByTheEventThatCame) {
    struct Case {
        const char* what;
        int x, y;   // where the pointer is moved before the event
        std::function<void(pc98::Machine&)> input;
        int16_t expected;
    };
    const auto esc = [](pc98::Machine& m) { m.console.press(HostKey::esc); };
    const auto enter = [](pc98::Machine& m) { m.console.press(HostKey::return_); };
    const auto left = [](pc98::Machine& m) { m.mouse.set_button(true, true); };
    const auto right = [](pc98::Machine& m) { m.mouse.set_button(false, true); };
    const Case cases[] = {
        {"ESC on an item", 240, point_y(1), esc, -2},
        {"right click on an item", 240, point_y(4), right, -2},
        {"right click outside", 20, 30, right, -2},
        {"RETURN off the items", 30, 20, enter, -1},
        {"left click off the items", 20, 30, left, -1},
        {"left click in the title bar", 240, 90, left, -1},
        {"RETURN on an item", 200, point_y(7), enter, 7},
    };
    for (const Case& c : cases) {
        machine.mouse.set_button(true, false);   // releases give no event
        machine.mouse.set_button(false, false);
        then([&] { machine.mouse.move_to(c.x, c.y); });
        then([&] { c.input(machine); });
        EXPECT_EQ(run(1, 10, -1), c.expected) << c.what;
    }
}

TEST_F(GridMenuTest, InitialItemGetsThePointer) {
    poll_event();   // the pointer at (20, 20) has been read: only the menu moves it
    then([&] {
        EXPECT_EQ(machine.mouse.x, 240);
        EXPECT_EQ(machine.mouse.y, point_y(4));
        EXPECT_EQ(hovered_zone, 4);
        key(HostKey::return_);
    });
    EXPECT_EQ(run(1, 10, 4), 4);

    // No item index: the pointer stays, and an item under it is hovered at once.
    machine.mouse.move_to(180, point_y(6));
    then([&] {
        EXPECT_EQ(machine.mouse.x, 180);
        EXPECT_EQ(hovered_zone, 6);
        key(HostKey::return_);
    });
    EXPECT_EQ(run(1, 10, 10), 6);
}

// Keys move the pointer to the next item and wrap within the row or column.
TEST_F(GridMenuTest, CursorKeysMoveThePointerFromItemToItem) {
    struct Case {
        int16_t columns, rows, initial;
        std::vector<HostKey> keys;
        int16_t expected;
    };
    const Case cases[] = {
        {1, 10, -1, {HostKey::down}, 0},                      // off the items: item 0
        {1, 10, -1, {HostKey::left}, 0},
        {1, 10, 0, {HostKey::up}, 9},                         // row 0 up: the last row
        {1, 10, 9, {HostKey::down, HostKey::down}, 1},
        {1, 10, 4, {HostKey::left, HostKey::right}, 4},       // one column: stays
        {2, 3, 0, {HostKey::right}, 3},
        {2, 3, 0, {HostKey::right, HostKey::right}, 0},       // last column right: column 0
        {2, 3, 4, {HostKey::left, HostKey::left}, 4},
        {2, 3, 4, {HostKey::down, HostKey::down}, 3},         // last row down: row 0
        {2, 3, 3, {HostKey::up, HostKey::left}, 2},
    };
    for (const Case& c : cases) {
        machine.mouse.move_to(20, 20);
        for (HostKey k : c.keys) then([&, k] { key(k); });
        then([&] { key(HostKey::return_); });
        EXPECT_EQ(run(c.columns, c.rows, c.initial), c.expected)
            << c.columns << "x" << c.rows << " from " << c.initial;
    }
}

TEST_F(GridMenuTest, CursorKeyPutsThePointerOnTheItemPoint) {
    // Two columns of 3 rows in a 16-column window: colw = 7, item point x of column 1
    // = 160 + (7 + 5) * 8.
    then([&] { key(HostKey::right); });
    then([&] {
        EXPECT_EQ(machine.mouse.x, 256);
        EXPECT_EQ(machine.mouse.y, point_y(1));
        EXPECT_EQ(mouse_x, 256);
        EXPECT_EQ(hovered_zone, 4);
        EXPECT_TRUE(cells_are(w, 7, 1, 1, 1));    // zone 4 starts in the free column
        EXPECT_TRUE(cells_are(w, 13, 1, 1, 1));   // and ends after the text
        EXPECT_TRUE(cells_are(w, 0, 1, 1, 15));
        key(HostKey::return_);
    });
    EXPECT_EQ(run(2, 3, 1), 4);
}

TEST_F(GridMenuTest, MenuWindowIsRaisedFirst) {
    Window* over = window_open(200, 120, 10, 3, 8, 16, 0, false);
    ASSERT_NE(over, nullptr);
    paint_window(over, 3);
    blocks = machine.memory.block_count();
    ASSERT_EQ(window_stack, over);
    then([&] {
        EXPECT_EQ(window_stack, w);
        machine.mouse.move_to(240, point_y(3));   // under where `over` was drawn
    });
    then([&] {
        EXPECT_EQ(hovered_zone, 3);
        machine.mouse.set_button(true, true);
    });
    EXPECT_EQ(run(1, 10, -1), 3);
}

// The raise fails for lack of memory, so the menu runs beneath a window that covers the
// item points of rows 3 and 4 (x 232..271, y 154..197).
TEST_F(GridMenuTest, ItemCoveredByAnotherWindowCannotBeHoveredThere) {
    Window* cover = window_open(232, 154, 5, 2, 8, 18, 0, false);
    ASSERT_NE(cover, nullptr);
    blocks = machine.memory.block_count();
    machine.memory.fail_nth(2);   // the zone array succeeds, the raise does not
    then([&] {
        EXPECT_EQ(window_stack, cover);
        EXPECT_EQ(hovered_zone, 2);
        key(HostKey::down);   // to the point of item 3, under `cover`
    });
    then([&] {
        EXPECT_EQ(machine.mouse.y, point_y(3));
        EXPECT_EQ(hovered_zone, -1);
        key(HostKey::down);   // from no item: item 0
    });
    then([&] {
        EXPECT_EQ(hovered_zone, 0);
        machine.mouse.move_to(176, point_y(3));   // a visible cell of item 3
    });
    then([&] {
        EXPECT_EQ(hovered_zone, 3);
        machine.mouse.set_button(true, true);
    });
    EXPECT_EQ(run(1, 10, 2), 3);
}

TEST_F(GridMenuTest, ZoneArrayThatCannotBeAllocatedEndsAtOnce) {
    const test::Planes plain = snapshot();
    machine.memory.fail_nth(1);
    EXPECT_EQ(run(1, 10, 0), -1);
    EXPECT_TRUE(screen_is(plain));
    EXPECT_EQ(host.idle_calls, 0);
    EXPECT_EQ(w->fg, 7);
}

TEST_F(GridMenuTest, NegativeHighlightColourStillChooses) {
    then([&] { machine.mouse.move_to(240, point_y(5)); });
    test::Planes hovered{};
    then([&] {
        EXPECT_EQ(hovered_zone, 5);
        EXPECT_TRUE(cells_are(w, 0, 5, 1, 15));
        hovered = snapshot();
        machine.mouse.set_button(true, true);
    });
    EXPECT_EQ(run(1, 10, -1, -1), 5);
    EXPECT_TRUE(screen_is(hovered));
}

}  // namespace
