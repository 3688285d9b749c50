// The program entry and the slot menu: choosing a slot by click and by keys, ESC and the
// right button that keep the menu, the question about leaving, the menu shown again
// after an editor pass, and the screen handed back at the end.
#include <cstring>

#include "app_fixture.h"
#include "support/difference.h"

namespace {

using test::Bytes;

class Program : public test::AppTest {
protected:
    void SetUp() override { write(cwd / "SAVE2.ZKN", image_bytes(original)); }

    // The point of the menu's item r: three quarters across, halfway down its row.
    static int item_x() { return 160 + (14 * 3 / 4) * 8; }
    static int item_y(int r) { return 80 + 20 + 18 * r + 9; }

    // A step that checks that the program waits in the menu window.
    void in_menu(std::function<void()> then_do) {
        then([this, then_do] {
            ASSERT_NE(current_window, nullptr);
            EXPECT_EQ(current_window->x, 160);
            EXPECT_EQ(current_window->y, 80);
            then_do();
        });
    }
    void bytes_now(const std::string& bytes) {
        for (char b : bytes) machine.console.type_byte(static_cast<uint8_t>(b));
    }
    // An editor pass that changes nothing and is not saved.
    void pass_without_saving() { type("\x1b"); type("\x1b"); type("\x1b"); type("n"); }

    const SaveImage original = samples::make_image(2, 3);
};

TEST_F(Program, ChoosesASlotByKeysAndLeavesOnConfirmation) {
    // Down from no item goes to item 0, then 1, then 2.
    in_menu([this] { bytes_now("\x1f\x1f\x1f\r"); });
    pass_without_saving();
    // Back in the menu: move off the items, ENTER asks; no continues, yes leaves.
    in_menu([this] { machine.mouse.move_to(600, 20); });
    in_menu([this] { bytes_now("\r"); });
    type("n");
    in_menu([this] { bytes_now("\r"); });
    type("y");
    EXPECT_EQ(zkedit_main(), 0);
    EXPECT_EQ(current_slot, 2);
    EXPECT_EQ(window_stack, nullptr);
    EXPECT_TRUE(steps.empty());
    // The screen is handed back: graphics cleared, text cursor and function keys shown.
    for (int p = 0; p < 4; ++p)
        EXPECT_TRUE(std::all_of(machine.vram.planes[p].begin(),
                                machine.vram.planes[p].begin() + pc98::PLANE_BYTES,
                                [](uint8_t b) { return b == 0; }));
    EXPECT_TRUE(machine.console.text.function_row);
    EXPECT_EQ(read(cwd / "SAVE2.ZKN"), image_bytes(original));
}

TEST_F(Program, ChoosesASlotByClickAndShowsTheMenuAsBefore) {
    // The pointer starts off the menu; the first wait shows the menu as it is drawn.
    click(item_x(), item_y(2));
    type("\x1b");
    type("\x1b");
    type("\x1b");
    then([this] {
        machine.mouse.move_to(320, 200);
        machine.console.type_byte('y');
    });
    in_menu([this] { machine.console.press(pc98::HostKey::esc); });
    in_menu([this] { bytes_now("\r"); });
    type("y");
    EXPECT_EQ(zkedit_main(), 0);
    EXPECT_EQ(current_slot, 2);
    EXPECT_EQ(read(cwd / "SAVE2.old"), image_bytes(original));
    // waits: 0 and 1 the menu (move, press), 2 the release, 3-5 the editors, 6 the save
    // question, 7 the menu again, 8 the menu after ESC (no question), 9 the question about
    // leaving.
    ASSERT_EQ(waits.size(), 10u);
    EXPECT_EQ(test::plane_difference(waits[7], waits[0]), "");
    EXPECT_EQ(test::plane_difference(waits[8], waits[0]), "");
    EXPECT_NE(test::plane_difference(waits[9], waits[0]), "");
}

TEST_F(Program, RightClickKeepsTheMenuWithoutAQuestion) {
    click(600, 20, false);
    in_menu([this] { bytes_now("\x1b"); });
    in_menu([this] { machine.mouse.move_to(600, 30); });
    in_menu([this] { machine.mouse.set_button(true, true); });   // a left click off the items
    then([this] { machine.mouse.set_button(true, false); });
    type("y");
    EXPECT_EQ(zkedit_main(), 0);
}

// A missing slot shows its message, and the menu comes back with no item chosen.
TEST_F(Program, MissingSlotShowsTheMessageAndTheMenuComesBack) {
    click(item_x(), item_y(7));
    then([this] {
        EXPECT_EQ(current_window->x, 376);
        machine.mouse.move_to(600, 20);
        machine.console.press(pc98::HostKey::return_);
    });
    in_menu([this] { bytes_now("\r"); });
    type("y");
    EXPECT_EQ(zkedit_main(), 0);
    EXPECT_EQ(current_slot, 7);
    EXPECT_EQ(cwd_files(), std::vector<std::string>{"SAVE2.ZKN"});
}

TEST_F(Program, MenuWithoutAWindowEndsTheProgram) {
    start_display(4);
    memory_for_windows(0);
    EXPECT_EQ(run_slot_menu(), -1);
    EXPECT_TRUE(waits.empty());
}

}  // namespace
