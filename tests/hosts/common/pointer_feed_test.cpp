#include "hosts/common/pointer_feed.h"

#include <gtest/gtest.h>

#include "display/display.h"
#include "input/input.h"
#include "support/program_test.h"
#include "wm/wm.h"

namespace {

using host::PointerFeed;

// The feed against the program's own wait: a press that comes with a move onto another
// item is taken on that item, as with a pause between the move and the press.
class PointerFeedWait : public test::ProgramTest {
protected:
    void SetUp() override {
        start_display(4);
        window = window_open(80, 48, 20, 6, 8, 16, 16, false);
        ASSERT_NE(window, nullptr);
        register_zones(window, zones, 5);
        host.on_idle = [this] {
            if (!feed.feed(machine.mouse)) throw test::NoMoreInput();
        };
    }
    void TearDown() override { unregister_zones(zones); }

    // The middle pixel of text cell (col, row) of the window.
    int x_of(int col) const { return window->x + (col + 1) * 8 + 4; }
    int y_of(int row) const { return window->y + window->title_h + row * 16 + 8; }

    Window* window = nullptr;
    HotZone zones[3] = {{0, 0, 5, 0}, {0, 2, 5, 0}, {0, 0, 0, 0}};
    PointerFeed feed;
};

TEST_F(PointerFeedWait, APressThatComesWithAMoveIsTakenAtTheNewPlace) {
    feed.move(x_of(1), y_of(0));
    feed.button(x_of(1), y_of(2), true, true);   // no move event between: a quick flick
    EXPECT_EQ(wait_event(window, 0), MOUSE_SELECT);
    EXPECT_EQ(hovered_zone, 1);
    EXPECT_EQ(machine.mouse.x, x_of(1));
    EXPECT_EQ(machine.mouse.y, y_of(2));

    // Press and release at once, then the right button, each seen on its own.
    feed.button(x_of(2), y_of(0), true, false);
    feed.button(x_of(2), y_of(0), true, true);
    feed.button(x_of(2), y_of(0), true, false);
    feed.button(x_of(2), y_of(2), false, true);
    EXPECT_EQ(wait_event(window, 0), MOUSE_SELECT);
    EXPECT_EQ(hovered_zone, 0);
    EXPECT_EQ(wait_event(window, 0), MOUSE_CANCEL);
    EXPECT_EQ(hovered_zone, 1);
    EXPECT_FALSE(feed.pending());
}

TEST(PointerFeed, OneChangeAtATimeAndOnlyAfterTheProgramsRead) {
    pc98::MouseDriver mouse;
    PointerFeed feed;
    EXPECT_FALSE(feed.feed(mouse));   // nothing queued

    // Moves in a row are taken as the last one; a button at the same place follows the
    // read at once, a button elsewhere only after the move to it has been read.
    feed.move(10, 10);
    feed.move(20, 30);
    feed.button(20, 30, true, true);
    feed.button(700, -5, true, false);   // off the screen: clamped, as the driver does
    EXPECT_TRUE(feed.button_pending());
    struct Fed {
        int x, y;
        bool left;
    };
    const Fed expected[] = {{20, 30, false}, {20, 30, true}, {639, 0, true}, {639, 0, false}};
    for (const Fed& want : expected) {
        ASSERT_TRUE(feed.feed(mouse));
        EXPECT_EQ(mouse.x, want.x);
        EXPECT_EQ(mouse.y, want.y);
        EXPECT_EQ(mouse.left, want.left);
        EXPECT_FALSE(feed.feed(mouse)) << "fed again before the program read the mouse";
        mouse.changed = false;   // the program's read
    }
    EXPECT_FALSE(feed.pending());

    // A change that changes nothing (a release of a button that is up, a move to where
    // the pointer is) feeds nothing and is not left waiting.
    feed.button(639, 0, false, false);
    feed.move(639, 0);
    EXPECT_FALSE(feed.feed(mouse));
    EXPECT_FALSE(feed.pending());
    EXPECT_FALSE(mouse.changed);
}

}  // namespace
