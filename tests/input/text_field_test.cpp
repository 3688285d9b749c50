// Text entry fields: overwrite and insert over mixed single- and double-byte text,
// deletion and moves that keep double-byte characters whole, the refusals, the cursor
// shape while the field runs, and the input strip of kanji fields.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "input/field_fixture.h"
#include "support/difference.h"

namespace {

using test::FieldTest;

// Shared by show, text_field and drawn_over in each test, so that the expected picture covers the
// same cells as the field.
constexpr int16_t FIELD_COL = 6, FIELD_ROW = 3;

// One row is one run of text_field. The size of before also sets the field's width, counted in
// bytes, so a double-byte character takes two.
struct TextCase {
    const char* what;
    std::string keys;     // console bytes (this source is compiled to Shift-JIS)
    uint16_t flags;
    std::string before;   // the buffer, width bytes
    std::string after;
    KeyCode code;
    // A refused double-byte character counts as one beep although it arrives as two bytes.
    int beeps;
};

// No edit may leave half of a double-byte character. Z over the first half of あ blanks the other
// half, giving "Z い"; あ over "aい" covers the a and half of い and blanks the rest. Inserting needs
// as many blanks at the end as the character has bytes: い fits into "aあb  " with its two, but あ is
// refused by "abcde " with its one.
const TextCase text_cases[] = {
    {"overwrite a single byte", "X" ENTER, 0, "abcdef", "Xbcdef", KEY_ENTER, 0},
    {"overwrite runs to the end", "XYZ" ENTER, 0, "abc", "XYZ", KEY_ENTER, 0},
    {"full field beeps", "XYZW" ENTER, 0, "abc", "XYZ", KEY_ENTER, 1},
    {"single byte over the first half of a double-byte character pads",
     "Z" ENTER, FIELD_KANJI, "あいxy", "Z いxy", KEY_ENTER, 0},
    {"double-byte over a single byte before a double-byte character pads",
     "あ" ENTER, FIELD_KANJI, "aいxyz", "あ xyz", KEY_ENTER, 0},
    {"double-byte over double-byte", "う" ENTER, FIELD_KANJI, "あいxy", "ういxy", KEY_ENTER, 0},
    {"double-byte over two single bytes", "あ" ENTER, FIELD_KANJI, "abcdef", "あcdef",
     KEY_ENTER, 0},
    {"single byte after moving over a double-byte character", RIGHT RIGHT LEFT "X" ENTER,
     FIELD_KANJI, "あいb ", "あX b ", KEY_ENTER, 0},
    {"insert a single byte between characters", INS RIGHT "X" ENTER, FIELD_KANJI, "aあb  ",
     "aXあb ", KEY_ENTER, 0},
    {"insert a double-byte character", INS "い" ENTER, FIELD_KANJI, "aあb  ", "いaあb",
     KEY_ENTER, 0},
    {"insert refused when the last byte is not blank", INS "X" ENTER, 0, "abcdef", "abcdef",
     KEY_ENTER, 1},
    {"insert of a double-byte character needs two blanks", INS "あ" ENTER, FIELD_KANJI,
     "abcde ", "abcde ", KEY_ENTER, 1},
    {"INS twice is overwrite again", INS INS "X" ENTER, 0, "abc  ", "Xbc  ", KEY_ENTER, 0},
    {"DEL on a double-byte character", RIGHT DEL ENTER, FIELD_KANJI, "aあbc ", "abc   ",
     KEY_ENTER, 0},
    {"DEL on a single byte", DEL ENTER, FIELD_KANJI, "aあbc ", "あbc  ", KEY_ENTER, 0},
    {"BS over a double-byte character", RIGHT RIGHT BS ENTER, FIELD_KANJI, "aあbc ",
     "abc   ", KEY_ENTER, 0},
    {"BS over a single byte", RIGHT BS ENTER, 0, "abcd", "bcd ", KEY_ENTER, 0},
    {"BS at the start does nothing", BS ENTER, 0, "abcd", "abcd", KEY_ENTER, 0},
    {"RIGHT past a double-byte character at the end", RIGHT RIGHT RIGHT "X" RIGHT,
     FIELD_KANJI, "abあ", "abあ", KEY_RIGHT, 1},
    {"RIGHT past the end with STAY", RIGHT RIGHT RIGHT RIGHT ENTER, FIELD_KANJI | FIELD_STAY,
     "abあ", "abあ", KEY_ENTER, 0},
    {"LEFT at the start leaves", LEFT, 0, "abc", "abc", KEY_LEFT, 0},
    {"LEFT at the start with STAY", LEFT "X" ENTER, FIELD_STAY, "abc", "Xbc", KEY_ENTER, 0},
    {"double-byte character at the last byte beeps", RIGHT RIGHT "あ" ENTER, FIELD_KANJI,
     "abc", "abc", KEY_ENTER, 1},
    {"double-byte character refused without KANJI, both bytes consumed", "あ" ENTER, 0,
     "abc ", "abc ", KEY_ENTER, 1},
    {"control bytes refused without KANJI", "\x01" "\xFF" "X" ENTER, 0, "abc", "Xbc",
     KEY_ENTER, 2},
    {"KANJI takes control bytes", "\x01" ENTER, FIELD_KANJI, "abc", "\x01" "bc", KEY_ENTER, 0},
    {"DIGITS takes only digits", "1a2" ENTER, FIELD_DIGITS, "    ", "12  ", KEY_ENTER, 1},
    {"CLR blanks the field", "ab" CLR "X" ENTER, 0, "wxyz", "X   ", KEY_ENTER, 0},
    {"HOME goes to the start", RIGHT RIGHT HOME "X" ENTER, 0, "abc", "Xbc", KEY_ENTER, 0},
    {"ESC keeps the edit", "X" ESC, 0, "abc", "Xbc", KEY_ESC, 0},
    {"UP keeps the edit", "X" UP, 0, "abc", "Xbc", KEY_UP, 0},
    {"CLEAR blanks before editing", "X" ENTER, FIELD_CLEAR, "abc", "X  ", KEY_ENTER, 0},
};

class TextFieldTest : public FieldTest, public ::testing::WithParamInterface<TextCase> {};

// Unlike a numeric field, a text field changes the buffer as it goes, so the edit survives
// whichever key ends it. Each row checks that buffer and screen agree at the end.
TEST_P(TextFieldTest, EditsAndShows) {
    const TextCase& c = GetParam();
    const auto width = static_cast<int16_t>(c.before.size());
    // Stops a wrongly written row at once. Deleting pads with blanks, so the expected text must
    // fill the same width.
    ASSERT_EQ(c.after.size(), c.before.size());
    uint8_t text[16];
    // The '#' after the field shows any write past the width. The buffer has 16 bytes, so a row's
    // text may have at most 15.
    std::memset(text, '#', sizeof text);
    std::memcpy(text, c.before.data(), c.before.size());
    show(FIELD_COL, FIELD_ROW, text, width);
    const test::Screen before = screen();

    script({keys(c.keys)});
    const KeyCode e = text_field(w, text, FIELD_COL, FIELD_ROW, width, c.flags);

    EXPECT_EQ(e, c.code);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text), width), c.after);
    EXPECT_EQ(text[width], '#') << "no terminator without FIELD_TERMINATE";
    EXPECT_EQ(host.bells, c.beeps);
    // Shows that the second byte of a refused character is not left behind to be taken as the next
    // key.
    EXPECT_TRUE(machine.console.input.empty()) << "every byte was consumed";
    // What is on the screen is what is in the buffer, and nothing else changed (the
    // input strip of kanji fields is gone again).
    EXPECT_EQ(test::byte_difference(screen(), drawn_over(before, FIELD_COL, FIELD_ROW, c.after)), "");
    EXPECT_EQ(cursor_wide, 0);
    EXPECT_EQ(cursor_top_line, 0);
    EXPECT_EQ(input_strip, nullptr);
    EXPECT_EQ(w->attr, 0);
}

// The what strings become the test names, so they have to differ from row to row.
INSTANTIATE_TEST_SUITE_P(Cases, TextFieldTest, ::testing::ValuesIn(text_cases),
                         [](const auto& c) { return test::case_name(c.param.what); });

TEST_F(FieldTest, TextFieldCursorShapeFollowsTheFieldAndIsResetAfter) {
    uint8_t text[6];
    std::memcpy(text, "aあbc ", 6);
    std::vector<std::pair<uint16_t, int16_t>> seen;   // {cursor_wide, cursor_top_line}
    auto look = [&] { seen.emplace_back(cursor_wide, cursor_top_line); };
    // Each look runs at a wait after the preceding keys were handled. ESC comes last, because the
    // shape is reset when the field ends and could no longer be seen.
    script({look, keys(RIGHT), look, keys(INS), look, keys(RIGHT), look, keys(INS), look,
            keys(ESC)});
    text_field(w, text, FIELD_COL, FIELD_ROW, 6, FIELD_KANJI);
    // In order: on a; on あ after RIGHT; INS switched on there; on b after the next RIGHT, still
    // inserting; INS switched off again.
    const std::vector<std::pair<uint16_t, int16_t>> expected = {
        {0, 0}, {1, 0}, {1, 8}, {0, 8}, {0, 0}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(cursor_wide, 0);
    EXPECT_EQ(cursor_top_line, 0);
}

// FIELD_CLEAR blanks "abcd" before typing, so XY leaves "XY  " and not "XYcd". The text is drawn
// with ATTR_BOLD but without ATTR_WIDE, and both bits are in w->attr afterwards.
TEST_F(FieldTest, TextFieldKeepsTheTextAttributeAndTerminates) {
    // Four bytes of field and one for the NUL that FIELD_TERMINATE stores in place of the '#'.
    uint8_t text[5];
    std::memcpy(text, "abcd#", 5);
    w->attr = ATTR_WIDE | ATTR_BOLD;
    const test::Screen before = screen();
    script({keys("XY" ENTER)});
    text_field(w, text, FIELD_COL, FIELD_ROW, 4, FIELD_TERMINATE | FIELD_CLEAR);
    EXPECT_EQ(w->attr, ATTR_WIDE | ATTR_BOLD);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text), 4), "XY  ");
    EXPECT_EQ(text[4], 0);
    EXPECT_EQ(test::byte_difference(screen(), drawn_over(before, FIELD_COL, FIELD_ROW, "XY  ", ATTR_BOLD)), "");
}

// ---- The input strip ------------------------------------------------------------------------

TEST_F(FieldTest, KanjiFieldOpensTheInputStripAndRestoresTheScreen) {
    uint8_t text[6];
    std::memcpy(text, "abcdef", 6);
    show(FIELD_COL, FIELD_ROW, text, 6);
    // Something under the strip, so that restoring it is seen.
    put_string_at(&root_window, 2, 24, "下の行"_sj);
    const test::Screen before = screen();
    // strip_open starts false, so the test also fails if the step below never runs. strip_filled
    // starts true and is cleared by the first pixel of another colour.
    bool strip_open = false, strip_filled = true;
    script({[&] {
        strip_open = input_strip != nullptr && window_stack == input_strip;
        for (int y = 384; y < 400; ++y)
            for (int x = 0; x < 640; x += 7)
                if (machine.vram.pixel(x, y) != 1) strip_filled = false;
        // ENTER is typed only after the look, because the strip is closed again by the time
        // text_field returns.
        machine.console.type_byte(KEY_ENTER);
    }});
    EXPECT_EQ(text_field(w, text, FIELD_COL, FIELD_ROW, 6, FIELD_KANJI), KEY_ENTER);
    EXPECT_TRUE(strip_open);
    EXPECT_TRUE(strip_filled) << "the strip covers the bottom 16 lines in colour 1";
    EXPECT_EQ(input_strip, nullptr);
    EXPECT_EQ(window_stack, w);
    // Nothing was typed, so the whole screen must equal the snapshot, including the row that lay
    // under the strip.
    EXPECT_EQ(test::byte_difference(screen(), before), "");
}

TEST_F(FieldTest, FieldWithoutKanjiOpensNoStrip) {
    uint8_t text[3] = {'a', 'b', 'c'};
    // Starts true, so that the test fails if the step does not run.
    bool strip_open = true;
    script({[&] {
        strip_open = input_strip != nullptr || window_stack != w;
        machine.console.type_byte(KEY_ENTER);
    }});
    text_field(w, text, FIELD_COL, FIELD_ROW, 3, 0);
    EXPECT_FALSE(strip_open);
}

// The strip is optional: if it cannot be opened, the field still takes double-byte input, and 漢
// replaces the two bytes "ab".
TEST_F(FieldTest, KanjiFieldWorksWithoutTheStripWhenItCannotOpen) {
    uint8_t text[6];
    std::memcpy(text, "abcdef", 6);
    show(FIELD_COL, FIELD_ROW, text, 6);
    const test::Screen before = screen();
    // Set only now, when the window w already exists; the strip is the window that must fail to
    // open.
    machine.memory.free_bytes = 0;   // no window record can be allocated
    bool strip_open = true;
    // The look comes before the keys, so it sees the field while it runs and before ENTER ends it.
    script({[&] { strip_open = input_strip != nullptr || window_stack != w; },
            keys("漢" ENTER)});
    EXPECT_EQ(text_field(w, text, FIELD_COL, FIELD_ROW, 6, FIELD_KANJI), KEY_ENTER);
    EXPECT_FALSE(strip_open);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text), 6), "漢cdef");
    EXPECT_EQ(test::byte_difference(screen(), drawn_over(before, FIELD_COL, FIELD_ROW, "漢cdef")), "");
}

}  // namespace
