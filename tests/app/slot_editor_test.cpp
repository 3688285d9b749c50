// The slot editor from load to close: the order of its editors, a whole edit saved with
// its backup and every other byte unchanged, the answer no, the switches within the
// pass, a slot that cannot be loaded, and windows that cannot be opened.
#include <cstring>

#include "app_fixture.h"
#include "support/difference.h"

namespace {

using test::Bytes;

class SlotEditor : public test::EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        write(cwd / "SAVE2.ZKN", image_bytes(original));
        current_slot = 2;
    }
    // A step that checks that the program waits in the window at (x, y), then types.
    void in_window(int16_t x, int16_t y, std::string bytes) {
        then([this, x, y, bytes] {
            ASSERT_NE(current_window, nullptr);
            EXPECT_EQ(current_window->x, x);
            EXPECT_EQ(current_window->y, y);
            for (char b : bytes) machine.console.type_byte(static_cast<uint8_t>(b));
        });
    }
    void weapons(std::string bytes) { in_window(120, 48, std::move(bytes)); }
    void items(std::string bytes) { in_window(120, 304, std::move(bytes)); }
    void expansions(std::string bytes) { in_window(280, 304, std::move(bytes)); }
    void save_answer(std::string bytes) { in_window(376, 302, std::move(bytes)); }

    const SaveImage original = samples::make_image(2, 3);
};

TEST_F(SlotEditor, EditIsSavedWithItsBackupAndEveryOtherByteKept) {
    const test::Planes before = screen();
    // Power of row 1, ammunition of row 2, consumption of row 3.
    weapons("150\r");
    weapons("\x1c\x1c\x1c" "7\r");          // row 2: along to the ammunition
    weapons("\x1c\x1c\x1c" "-12\x1b");      // row 3: along to the consumption
    items("\x1b");
    expansions("\x1b");
    save_answer("y");
    EXPECT_EQ(edit_slot(), 0);

    SaveImage expected = original;
    expected.weapons[0].power = 150;
    expected.weapons[1].ammo = 7;
    expected.weapons[2].consumption = -12;
    const Bytes saved = read(cwd / "SAVE2.ZKN");
    EXPECT_EQ(saved, image_bytes(expected));
    EXPECT_EQ(read(cwd / "SAVE2.old"), image_bytes(original));
    // Little-endian 16-bit values at 128 + 61 i + 28, 30, 32.
    EXPECT_EQ(saved[128 + 28], 150);
    EXPECT_EQ(saved[128 + 29], 0);
    EXPECT_EQ(saved[128 + 61 + 30], 7);
    EXPECT_EQ(saved[128 + 122 + 32], 0xF4);
    EXPECT_EQ(saved[128 + 122 + 33], 0xFF);

    EXPECT_EQ(window_stack, nullptr);
    EXPECT_EQ(test::plane_difference(screen(), before), "");
    EXPECT_EQ(waits.size(), 6u);
}

TEST_F(SlotEditor, AnswerNoWritesNothing) {
    weapons("999\x1b");
    items("\x1e\x1b");
    expansions("\x1e\x1b");
    save_answer("n");
    EXPECT_EQ(edit_slot(), 0);
    EXPECT_EQ(read(cwd / "SAVE2.ZKN"), image_bytes(original));
    EXPECT_EQ(cwd_files(), std::vector<std::string>{"SAVE2.ZKN"});
}

struct Flips {
    const char* name;
    const char* items;
    const char* expansions;
    bool items_set, expansions_set;
};
class SlotEditorSwitches : public SlotEditor, public ::testing::WithParamInterface<Flips> {};

TEST_P(SlotEditorSwitches, WriteTheirBytesIntoTheSavedSlot) {
    weapons("\x1b");
    items(GetParam().items);
    expansions(GetParam().expansions);
    save_answer("\r");
    EXPECT_EQ(edit_slot(), 0);
    SaveImage expected = original;
    if (GetParam().items_set) {
        std::memset(expected.item_flags, 1, 16);
        expected.item_flags[9] = 8;
    }
    if (GetParam().expansions_set) std::memset(expected.expansions, 0x50, 4);
    EXPECT_EQ(read(cwd / "SAVE2.ZKN"), image_bytes(expected));
    EXPECT_EQ(read(cwd / "SAVE2.old"), image_bytes(original));
}

INSTANTIATE_TEST_SUITE_P(
    Flips, SlotEditorSwitches,
    ::testing::Values(Flips{"BothOnce", "\x1e\x1b", "\x1f\x1b", true, true},
                      Flips{"BothTwice", "\x1e\x1e\x1b", "\x1f\x1e\x1b", false, false},
                      Flips{"ItemsOnly", "\x1f\x1b", "\x1b", true, false}),
    [](const auto& p) { return std::string(p.param.name); });

// With no weapon in the slot the form is skipped: the item switch is the first wait.
TEST_F(SlotEditor, NoWeaponGoesStraightToTheItemSwitch) {
    write(cwd / "SAVE2.ZKN", image_bytes(samples::make_image(2, 0)));
    items("\x1b");
    expansions("\x1b");
    save_answer("n");
    EXPECT_EQ(edit_slot(), 0);
    EXPECT_EQ(waits.size(), 3u);
}

TEST_F(SlotEditor, MissingSlotOpensNoWindow) {
    current_slot = 5;
    const test::Planes before = screen();
    then([this] {
        EXPECT_EQ(window_stack->next, nullptr);   // the message box alone
        machine.console.press(pc98::HostKey::return_);
    });
    EXPECT_EQ(edit_slot(), -1);
    EXPECT_EQ(waits.size(), 1u);
    EXPECT_EQ(window_stack, nullptr);
    EXPECT_EQ(test::plane_difference(screen(), before), "");
    EXPECT_EQ(cwd_files(), std::vector<std::string>{"SAVE2.ZKN"});
}

// A short file would be padded with another slot's bytes: it is refused, even after a
// full slot was loaded before, and nothing is written.
TEST_F(SlotEditor, ShortSlotIsNotEdited) {
    write(cwd / "SAVE1.ZKN", Bytes(2000, 0x11));
    ASSERT_EQ(load_slot(2, &loaded_image, &working_image), 0);
    current_slot = 1;
    key(pc98::HostKey::esc);
    EXPECT_EQ(edit_slot(), -1);
    EXPECT_EQ(waits.size(), 1u);
    EXPECT_EQ(read(cwd / "SAVE1.ZKN"), Bytes(2000, 0x11));
    EXPECT_EQ(cwd_files(), (std::vector<std::string>{"SAVE1.ZKN", "SAVE2.ZKN"}));
}

// The n-th window cannot be opened: those already open are closed again.
TEST_F(SlotEditor, WindowThatCannotOpenClosesTheOthers) {
    const test::Planes before = screen();
    const size_t free_bytes = machine.memory.free_bytes;
    for (size_t n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        memory_for_windows(n - 1);
        EXPECT_EQ(edit_slot(), -1);
        machine.memory.free_bytes = free_bytes;
        EXPECT_EQ(window_stack, nullptr);
        EXPECT_EQ(test::plane_difference(screen(), before), "");
    }
    EXPECT_TRUE(waits.empty());
    EXPECT_EQ(read(cwd / "SAVE2.ZKN"), image_bytes(original));
}

// No memory for the save question's window: the edits are not written, since the user
// was never asked (the editor's windows close as after the answer no).
TEST_F(SlotEditor, ASaveQuestionThatCannotBeShownWritesNothing) {
    const test::Planes before = screen();
    weapons("150\x1b");
    items("\x1b");
    then([this] {
        memory_for_windows(0);   // the expansion window is open; the question is next
        machine.console.press(pc98::HostKey::esc);
    });
    EXPECT_EQ(edit_slot(), 0);
    EXPECT_EQ(waits.size(), 3u);
    EXPECT_EQ(window_stack, nullptr);
    EXPECT_EQ(test::plane_difference(screen(), before), "");
    EXPECT_EQ(read(cwd / "SAVE2.ZKN"), image_bytes(original));
    EXPECT_EQ(cwd_files(), std::vector<std::string>{"SAVE2.ZKN"});
}

}  // namespace
