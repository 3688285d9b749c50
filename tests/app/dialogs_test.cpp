// The message box and the two questions: their key sets, the keys they ignore, the size
// of the message box, the answer when no window can be opened, and the screen put back.
#include "app_fixture.h"
#include "support/difference.h"

namespace {

using test::EditorTest;

// An answer given by a console byte or by a mouse button.
struct Answer {
    const char* name;
    int byte;       // -1: a button
    bool left;      // the button
    int16_t yes;
};

class Dialogs : public EditorTest, public ::testing::WithParamInterface<Answer> {
protected:
    void give(const Answer& a) {
        if (a.byte >= 0)
            type(std::string(1, char(a.byte)));
        else
            click(600, 390, a.left);
    }
};

TEST_P(Dialogs, QuestionsTakeTheirKeySetsAndRestoreTheScreen) {
    const test::Planes before = screen();
    for (auto question : {confirm_exit, confirm_save}) {
        // Cursor keys, other letters and editing keys are ignored, without a sound.
        type("\x1c\x1d\x1e\x1f");
        type("a");
        type("\x08\x7f ");
        give(GetParam());
        const int bells = host.bells;
        EXPECT_EQ(question(), GetParam().yes);
        EXPECT_EQ(host.bells, bells);
        EXPECT_EQ(window_stack, nullptr);
        EXPECT_EQ(test::plane_difference(screen(), before), "");
        // A button answer leaves its release queued: let it go before the next box.
        machine.mouse.set_button(true, false);
        machine.mouse.set_button(false, false);
        steps.clear();
    }
}

TEST_P(Dialogs, MessageBoxClosesOnEveryAnswer) {
    const test::Planes before = screen();
    type("\x1e");
    give(GetParam());
    EXPECT_EQ(show_message("ファイルが見つかりません "_sj), 0);
    EXPECT_GE(waits.size(), 2u);
    EXPECT_EQ(test::plane_difference(screen(), before), "");
}

INSTANTIATE_TEST_SUITE_P(
    Answers, Dialogs,
    ::testing::Values(Answer{"Enter", '\r', false, 1}, Answer{"Y", 'Y', false, 1},
                      Answer{"y", 'y', false, 1}, Answer{"LeftButton", -1, true, 1},
                      Answer{"Esc", 0x1B, false, 0}, Answer{"N", 'N', false, 0},
                      Answer{"n", 'n', false, 0}, Answer{"RightButton", -1, false, 0}),
    [](const auto& p) { return std::string(p.param.name); });

// A message of 25 bytes gives a box of 27 columns from x 376, white on red.
TEST_F(EditorTest, MessageBoxFitsItsText) {
    then([this] {
        ASSERT_NE(window_stack, nullptr);
        EXPECT_EQ(window_stack->x, 376);
        EXPECT_EQ(window_stack->y, 302);
        EXPECT_EQ(window_stack->width, 216);
        EXPECT_EQ(window_stack->height, 31);
        EXPECT_EQ(window_stack->fg, 7);
        EXPECT_EQ(window_stack->bg, 2);
        machine.console.press(pc98::HostKey::return_);
    });
    show_message("ファイルが見つかりません "_sj);
    EXPECT_EQ(waits.size(), 1u);
}

TEST_F(EditorTest, QuestionBoxesHaveTheirPlaces) {
    then([this] {
        EXPECT_EQ(window_stack->y, 301);
        EXPECT_EQ(window_stack->width, 26 * 8);
        EXPECT_EQ(window_stack->height, 49);
        EXPECT_EQ(window_stack->fg, 6);
        EXPECT_EQ(window_stack->bg, 1);
        machine.console.type_byte('n');
    });
    EXPECT_EQ(confirm_exit(), 0);
    then([this] {
        EXPECT_EQ(window_stack->y, 302);
        EXPECT_EQ(window_stack->width, 30 * 8);
        EXPECT_EQ(window_stack->height, 85);
        machine.console.type_byte('y');
    });
    EXPECT_EQ(confirm_save(), 1);
    EXPECT_EQ(waits.size(), 2u);
}

// Without memory for the window nothing is shown: the question to leave counts as yes,
// the save question as no, so that nothing is written that the user was not asked about.
TEST_F(EditorTest, BoxesWithoutAWindowAnswerAtOnce) {
    const test::Planes before = screen();
    memory_for_windows(0);
    EXPECT_EQ(show_message("x"_sj), 1);
    EXPECT_EQ(confirm_exit(), 1);
    EXPECT_EQ(confirm_save(), 0);
    EXPECT_TRUE(waits.empty());
    EXPECT_EQ(test::plane_difference(screen(), before), "");
}

}  // namespace
