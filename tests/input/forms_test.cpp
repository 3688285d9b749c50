// Forms and numeric fields: what typing stores, how a field ends, what the screen shows
// afterwards, the moves of a form over its links and zones, and the entry-buffer limits.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "input/field_fixture.h"
#include "support/difference.h"

namespace {

using test::FieldTest;

// The window cell of the numeric tests. The calls to show, numeric_field and drawn_over must agree
// on it, or the screen comparison would look for the value in other cells.
constexpr int16_t COL = 4, ROW = 2;

// One row is one run of numeric_field. Both texts must be exactly width characters long: a shorter
// before would leave filler bytes inside the field, and after is compared over the whole width.
struct NumericCase {
    const char* what;
    std::string keys;      // console bytes; the field must end on them
    int16_t width;
    uint16_t decimals;
    uint16_t flags;
    std::string before;    // the field's text when it starts
    std::string after;     // its text when it has ended
    KeyCode code;          // the code it ends with
    // The exact number of bells, one for each refused key. In "1a 2\x01" INS DEL the letter, the
    // blank, the control byte, INS and DEL are refused, which makes 5, while 1 and 2 go in as "
    // 12".
    int beeps;
};

// Most rows start from " 42", so a row that stores nothing can be told from one that stores a
// number. Typing starts at position 0 and is converted when the field ends: "12" HOME "3"
// overwrites the 1 and stores " 32". With width 3 and one decimal, 12 becomes "12.0" and is cut to
// "12.". RIGHT at the last position and LEFT at the first leave without storing, unless FIELD_STAY
// holds them in the field.
const NumericCase numeric_cases[] = {
    {"two digits", "12" ENTER, 3, 0, 0, " 42", " 12", KEY_ENTER, 0},
    {"one digit", "7" ENTER, 3, 0, 0, " 42", "  7", KEY_ENTER, 0},
    {"negative", "-5" ENTER, 3, 0, 0, " 42", " -5", KEY_ENTER, 0},
    {"rounded", "1.5" ENTER, 3, 0, 0, " 42", "  2", KEY_ENTER, 0},
    {"three points", "..." ENTER, 3, 0, 0, " 42", "  0", KEY_ENTER, 0},
    {"lone minus", "-" ENTER, 3, 0, 0, " 42", "  0", KEY_ENTER, 0},
    {"lone plus", "+" ENTER, 3, 0, 0, " 42", "  0", KEY_ENTER, 0},
    {"fourth character beeps", "1234" ENTER, 3, 0, 0, " 42", "123", KEY_ENTER, 1},
    {"letters, blanks and control keys beep", "1a 2\x01" INS DEL ENTER, 3, 0, 0, " 42", " 12",
     KEY_ENTER, 5},
    {"ESC stores what was typed", "12" ESC, 3, 0, 0, " 42", " 12", KEY_ESC, 0},
    {"UP stores what was typed", "9" UP, 3, 0, 0, " 42", "  9", KEY_UP, 0},
    {"DOWN stores what was typed", "9" DOWN, 3, 0, 0, " 42", "  9", KEY_DOWN, 0},
    {"RIGHT at the last position drops the typing", "12" RIGHT, 3, 0, 0, " 42", " 42",
     KEY_RIGHT, 0},
    {"LEFT past the first position drops the typing", "12" LEFT LEFT LEFT, 3, 0, 0, " 42",
     " 42", KEY_LEFT, 0},
    {"moving only changes the position", "1" RIGHT "2" ENTER, 3, 0, 0, " 42", "  1", KEY_ENTER,
     0},
    {"HOME then ENTER stores nothing", "12" HOME ENTER, 3, 0, 0, " 42", " 42", KEY_ENTER, 0},
    {"HOME then typing overwrites", "12" HOME "3" ENTER, 3, 0, 0, " 42", " 32", KEY_ENTER, 0},
    {"moved but nothing typed", RIGHT ENTER, 3, 0, 0, " 42", " 42", KEY_ENTER, 0},
    {"ENTER alone keeps the text", ENTER, 3, 0, 0, " 42", " 42", KEY_ENTER, 0},
    {"CLR then ENTER leaves it blank", CLR ENTER, 3, 0, 0, " 42", "   ", KEY_ENTER, 0},
    {"CLR drops the typing", "12" CLR "3" ENTER, 3, 0, 0, " 42", "  3", KEY_ENTER, 0},
    {"BS removes the last character", "12" BS ENTER, 3, 0, 0, " 42", "  1", KEY_ENTER, 0},
    {"BS back to the start stores nothing", "1" BS ENTER, 3, 0, 0, " 42", " 42", KEY_ENTER, 0},
    {"BS at the start does nothing", BS "5" ENTER, 3, 0, 0, " 42", "  5", KEY_ENTER, 0},
    {"one decimal in width 3", "12" ENTER, 3, 1, 0, " 42", "12.", KEY_ENTER, 0},
    {"two decimals", "3.14159" ENTER, 7, 2, 0, "   0.00", "   3.14", KEY_ENTER, 0},
    {"STAY keeps RIGHT in the field", "12" RIGHT RIGHT ENTER, 3, 0, FIELD_STAY, " 42", " 12",
     KEY_ENTER, 0},
    {"STAY keeps LEFT in the field", LEFT "5" ENTER, 3, 0, FIELD_STAY, " 42", "  5", KEY_ENTER,
     0},
    {"CLEAR blanks the field first", ENTER, 3, 0, FIELD_CLEAR, " 42", "   ", KEY_ENTER, 0},
    {"CLEAR then typing", "8" ENTER, 3, 0, FIELD_CLEAR, " 42", "  8", KEY_ENTER, 0},
};

class NumericFieldTest : public FieldTest, public ::testing::WithParamInterface<NumericCase> {};

// Runs one row from a known screen and checks the four results of a field together: the returned
// code, the stored bytes, the bells and the picture.
TEST_P(NumericFieldTest, StoresAndShows) {
    const NumericCase& c = GetParam();
    uint8_t text[48];
    // The filler marks the bytes the field must not touch. The check of text[c.width] below relies
    // on it, so a row's width must stay under 48.
    std::memset(text, 'X', sizeof text);
    std::memcpy(text, c.before.data(), c.before.size());
    // The old value has to be on the screen before the snapshot, since the expected picture is
    // that snapshot with only the field's cells replaced.
    show(COL, ROW, text, c.width);
    const test::Screen before = screen();

    // The script must be in place before the call, because numeric_field does not return until it
    // has read the key that ends it.
    script({keys(c.keys)});
    const KeyCode e = numeric_field(w, text, COL, ROW, c.width, c.decimals, c.flags);

    EXPECT_EQ(e, c.code);
    // The length is given explicitly because the field's text has no terminator here.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text), c.width), c.after);
    EXPECT_EQ(text[c.width], 'X') << "no terminator without FIELD_TERMINATE";
    EXPECT_EQ(host.bells, c.beeps);
    // The stored value is shown, and nothing else of the screen changed.
    EXPECT_EQ(test::byte_difference(screen(), drawn_over(before, COL, ROW, c.after)), "");
    // Both values are the same for each row, so no way of ending a field may leave them changed.
    EXPECT_EQ(w->attr, 0);
    EXPECT_EQ(cursor_enabled, 0);
}

// The test names are made from the what strings. GoogleTest requires unique names within a suite,
// so two rows must not share a description.
INSTANTIATE_TEST_SUITE_P(Cases, NumericFieldTest, ::testing::ValuesIn(numeric_cases),
                         [](const auto& c) { return test::case_name(c.param.what); });

// Either mouse button ends the field like ENTER, with the typing converted and stored, and unlike
// RIGHT or LEFT at the edges, which drop it. Only the returned code tells the buttons apart.
TEST_F(FieldTest, NumericFieldLeftWithTheMouseStoresTheTyping) {
    for (const bool left : {true, false}) {
        // Set up anew for each button, so that the second pass cannot succeed on the value the
        // first one stored.
        uint8_t text[3] = {' ', '4', '2'};
        script(test::steps({{keys("-7")}, click(20, 6, left)}));
        const KeyCode e = numeric_field(w, text, COL, ROW, 3, 0, 0);
        EXPECT_EQ(e, left ? MOUSE_SELECT : MOUSE_CANCEL);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(text), 3), " -7");
    }
}

// The field draws without ATTR_WIDE but keeps the other attribute: the expected picture has " 12"
// with ATTR_UNDERLINE alone, while w->attr has both bits again after the call.
TEST_F(FieldTest, NumericFieldKeepsTheTextAttributeAndDrawsNarrow) {
    // The fourth byte is room for the NUL. With FIELD_TERMINATE a buffer needs one byte more than
    // the width.
    uint8_t text[4] = {' ', '4', '2', 'X'};
    w->attr = ATTR_WIDE | ATTR_UNDERLINE;
    const test::Screen before = screen();
    script({keys("12" ENTER)});
    numeric_field(w, text, COL, ROW, 3, 0, FIELD_TERMINATE);
    EXPECT_EQ(w->attr, ATTR_WIDE | ATTR_UNDERLINE);
    EXPECT_EQ(text[3], 0) << "FIELD_TERMINATE stores a NUL after the field";
    EXPECT_EQ(test::byte_difference(screen(), drawn_over(before, COL, ROW, " 12", ATTR_UNDERLINE)), "");
}

// Looks at the field while it is still running, to show that the caller's text stays as it was
// until the field ends.
TEST_F(FieldTest, NumericFieldTypingGoesToTheScreenNotTheText) {
    uint8_t text[3] = {' ', '4', '2'};
    show(COL, ROW, text, 3);
    const test::Screen before = screen();
    std::string seen_text;
    bool shown = false;
    // The second step runs at a later wait, when "56" has been drawn. It has to type ENTER itself,
    // after looking, or the field would go on waiting.
    script({keys("56"), [&] {
                seen_text.assign(reinterpret_cast<char*>(text), 3);
                // The 5 and the 6 replace the blank and the 4 of " 42", and the old 2 stays
                // visible, hence "562". The old 2 is not part of the entry, so the stored number
                // is 56.
                shown = screen() == drawn_over(before, COL, ROW, "562");
                machine.console.type_byte(KEY_ENTER);
            }});
    numeric_field(w, text, COL, ROW, 3, 0, 0);
    EXPECT_EQ(seen_text, " 42");
    EXPECT_TRUE(shown) << "typed digits are drawn over the old text while the field runs";
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text), 3), " 56");
}

// ---- reformat_number --------------------------------------------------------------------

struct ReformatCase {
    // Holds at least width characters in each case, as the call passes the width but no separate
    // length for the typed text.
    std::string typed;
    int16_t width;
    uint16_t decimals;
    std::string text;
};

// Calls the conversion directly, without a window or keys. Conversion stops at the first character
// that cannot continue the number, so "1-2" gives 1, and input without digits gives 0. Results
// shorter than the width are padded on the left; longer ones lose their right end, as "12.0" does
// in width 3.
TEST(ReformatNumber, ConvertsRightAlignsAndCuts) {
    const ReformatCase cases[] = {
        {"12 ", 3, 0, " 12"},    {"1.5", 3, 0, "  2"},   {"-5 ", 3, 0, " -5"},
        {"  7", 3, 0, "  7"},    {"1-2", 3, 0, "  1"},   {"...", 3, 0, "  0"},
        {"-  ", 3, 0, "  0"},    {"12 ", 3, 1, "12."},   {"999", 2, 0, "99"},
        {"3.14159", 7, 2, "   3.14"}, {"+8", 2, 0, " 8"}, {"0.5", 1, 1, "0"},
    };
    for (const ReformatCase& c : cases) {
        uint8_t text[16];
        std::memset(text, 'X', sizeof text);
        reformat_number(reinterpret_cast<const uint8_t*>(c.typed.data()), text, c.width,
                        c.decimals);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(text), c.width), c.text)
            << "typed \"" << c.typed << "\" width " << c.width << " decimals " << c.decimals;
        EXPECT_EQ(text[c.width], 'X') << "no terminator is written";
    }
}

TEST(ReformatNumber, NeverWritesPastTheTextWhateverItGets) {
    // Wider and more precise than any form field may be: the text gets the first
    // characters that fit the conversion buffer, and nothing past its width.
    std::string typed(60, '9');
    for (const auto& [width, decimals] : {std::pair<int16_t, uint16_t>{39, 0}, {39, 30},
                                          {60, 0}, {5, 60000}, {0, 0}, {-3, 0}}) {
        uint8_t text[80];
        std::memset(text, 'X', sizeof text);
        reformat_number(reinterpret_cast<const uint8_t*>(typed.data()), text, width, decimals);
        // A zero or negative width keeps nothing, so the first loop then starts at byte 0 and
        // demands that the whole buffer is untouched.
        const int kept = width > 0 ? width : 0;
        for (int i = kept; i < 80; ++i)
            ASSERT_EQ(text[i], 'X') << "width " << width << " decimals " << decimals << " byte " << i;
        // Only the first 39 bytes must have been written. For width 60 the bytes from 39 to 59 are
        // left unchecked, since the conversion buffer may end before them.
        for (int i = 0; i < kept && i < 39; ++i)
            EXPECT_NE(text[i], 'X') << "width " << width << " byte " << i;
    }
}

// ---- The limits of a numeric field ----------------------------------------------------------

TEST_F(FieldTest, NumericFieldsBeyondTheEntryBuffersAreRefused) {
    struct Limit {
        int16_t width;
        uint16_t decimals;
        bool runs;
    };
    // The pairs stand on both sides of one limit: the width plus the decimals, plus one for the
    // point if there are decimals, may reach 39. So 37 + 1 + 1 = 39 runs and 38 + 1 + 1 = 40 is
    // refused; likewise 30 with 8 decimals runs and with 9 does not.
    const Limit limits[] = {{39, 0, true}, {40, 0, false}, {37, 1, true},
                            {38, 1, false}, {30, 8, true}, {30, 9, false}};
    for (const Limit& l : limits) {
        SCOPED_TRACE(testing::Message() << "width " << l.width << " decimals " << l.decimals);
        uint8_t text[64];
        std::memset(text, 'X', sizeof text);
        std::memset(text, ' ', static_cast<size_t>(l.width));
        // The five links are all -1, so ENTER ends the form after this single field.
        FieldDesc field = {text, 0, 3, l.width, l.decimals, 0, -1, -1, -1, -1, -1};
        // The bell count adds up over calls, so it is cleared for each limit.
        host.bells = 0;
        // Exactly as many digits as the field holds. One more would beep and spoil the count
        // expected of a field that runs.
        script({keys(std::string(l.width, '9') + ENTER)});
        const KeyCode e = form_run(w, &field, 0, nullptr, 4);
        if (l.runs) {
            EXPECT_EQ(e, KEY_ENTER);
            EXPECT_EQ(host.bells, 0);
            EXPECT_NE(text[0], ' ') << "the typed number is stored";
        } else {
            // Refused before anything is read: the form ends as if left, with a beep.
            EXPECT_EQ(e, KEY_ESC);
            EXPECT_EQ(host.bells, 1);
            EXPECT_EQ(text[0], ' ');
        }
        for (int i = l.width; i < 64; ++i) ASSERT_EQ(text[i], 'X') << "byte " << i;
    }
}

// ---- form_run ---------------------------------------------------------------------------------

class FormTest : public FieldTest {
protected:
    // Field 0 and 1 are numeric fields in one column, field 2 a text field to the right.
    //   0: ENTER -> 1, DOWN -> 1, RIGHT -> 2, UP and LEFT -1
    //   1: ENTER ends the form, UP -> 0, RIGHT -> 2, DOWN and LEFT -1
    //   2: ENTER -> 0, LEFT -> 0, the rest -1
    void SetUp() override {
        FieldTest::SetUp();
        std::memcpy(a, " 10", 3);
        std::memcpy(b, " 20", 3);
        std::memcpy(t, "abc   ", 6);
        // After the text, column, row and width come the decimals and the flags, then the links in
        // the order ENTER, UP, DOWN, LEFT, RIGHT. A text field has FIELD_TEXT in the place of the
        // decimals.
        fields[0] = {a, 2, 1, 3, 0, 0, 1, -1, 1, -1, 2};
        fields[1] = {b, 2, 2, 3, 0, 0, -1, 0, -1, -1, 2};
        fields[2] = {t, 10, 1, 6, FIELD_TEXT, 0, 0, -1, -1, 0, -1};
    }
    std::string str(const uint8_t* p, size_t n) { return std::string(reinterpret_cast<const char*>(p), n); }

    // Each buffer is exactly as wide as its field. Giving one of these fields FIELD_TERMINATE
    // would need a longer array, because the NUL goes after the last character.
    uint8_t a[3], b[3], t[6];
    FieldDesc fields[3];
    // Zone n covers the cells of field n, and a click on it moves there, so the order and the
    // positions must follow those of fields.
    HotZone zones[4] = {{2, 1, 3, 0}, {2, 2, 3, 0}, {10, 1, 6, 0}, {0, 0, 0, 0}};
};

TEST_F(FormTest, EnterFollowsNextUntilMinusOne) {
    script({keys("1" ENTER "2" ENTER)});
    EXPECT_EQ(form_run(w, fields, 0, nullptr, 4), KEY_ENTER);
    EXPECT_EQ(str(a, 3), "  1");
    EXPECT_EQ(str(b, 3), "  2");
    EXPECT_EQ(host.bells, 0);
}

// The 7 typed in field 0 is lost when RIGHT leaves it, as a numeric field does not store then. The
// X survives leaving field 2 by LEFT, since a text field edits its buffer directly.
TEST_F(FormTest, CursorKeysFollowTheirLinks) {
    // 0 -DOWN-> 1 -UP-> 0 -RIGHT (at the end of the field)-> 2 -LEFT (at its start)-> 0
    script({keys("5" DOWN "6" UP "7" RIGHT RIGHT "X" LEFT LEFT ESC)});
    EXPECT_EQ(form_run(w, fields, 0, nullptr, 4), KEY_ESC);
    EXPECT_EQ(str(a, 3), "  5") << "RIGHT leaves without storing; ESC with nothing typed";
    EXPECT_EQ(str(b, 3), "  6");
    EXPECT_EQ(str(t, 6), "Xbc   ");
    EXPECT_EQ(host.bells, 0);
}

// UP first stores the 9, so the final "  3" also shows that the restarted field begins a new entry
// instead of continuing the old one.
TEST_F(FormTest, MinusOneLinkBeepsAndTheFieldStartsAgain) {
    // UP from field 0 has no field: beep, and field 0 runs again from position 0 with
    // nothing typed, so that "3" then ENTER stores 3 and moves on.
    script({keys("9" UP "3" ENTER LEFT ENTER)});
    EXPECT_EQ(form_run(w, fields, 0, nullptr, 4), KEY_ENTER);
    EXPECT_EQ(str(a, 3), "  3");
    EXPECT_EQ(str(b, 3), " 20");
    EXPECT_EQ(host.bells, 2) << "UP in field 0 and LEFT in field 1";
}

// ENTER in field 2 follows its link to field 0, where ESC ends the form with nothing typed and "
// 10" kept.
TEST_F(FormTest, StartsInTheGivenField) {
    script({keys("Z" ENTER ESC)});
    EXPECT_EQ(form_run(w, fields, 2, nullptr, 4), KEY_ESC);
    EXPECT_EQ(str(t, 6), "Zbc   ");
    EXPECT_EQ(str(a, 3), " 10");
}

// Cell (3, 2) lies in zone 1, which covers columns 2 to 4 of row 2. The 3 typed next therefore
// goes to field 1, whose ENTER ends the form.
TEST_F(FormTest, ClickOnAZoneMovesToItsField) {
    script(test::steps({{keys("7")}, click(3, 2), {keys("3" ENTER)}}));
    EXPECT_EQ(form_run(w, fields, 0, zones, 4), KEY_ENTER);
    EXPECT_EQ(str(a, 3), "  7") << "the click ends field 0 with its typing stored";
    EXPECT_EQ(str(b, 3), "  3");
    EXPECT_EQ(zone_lists, nullptr) << "the zones are unregistered when the form ends";
}

// The click stores the 7 and restarts field 0 at its first position, so typing 4 gives "  4" and
// not " 74". The second ENTER ends the form from field 1.
TEST_F(FormTest, ClickOutsideTheZonesStaysInTheField) {
    script(test::steps({{keys("7")}, click(30, 5), {keys("4" ENTER ENTER)}}));
    EXPECT_EQ(form_run(w, fields, 0, zones, 4), KEY_ENTER);
    EXPECT_EQ(str(a, 3), "  4");
    EXPECT_EQ(str(b, 3), " 20");
}

// The click is on the cells of field 1, but without a zone list it selects nothing. Field 0 runs
// again, and its ENTER with nothing typed keeps the stored 7.
TEST_F(FormTest, ClickWithoutZonesStaysInTheField) {
    script(test::steps({{keys("7")}, click(3, 2), {keys(ENTER ENTER)}}));
    EXPECT_EQ(form_run(w, fields, 0, nullptr, 4), KEY_ENTER);
    EXPECT_EQ(str(a, 3), "  7");
    EXPECT_EQ(str(b, 3), " 20");
}

// The pointer is over zone 0 while field 1 runs. The right button still ends the form instead of
// moving to that zone's field.
TEST_F(FormTest, RightButtonEndsTheFormKeepingTheTyping) {
    script(test::steps({{keys(DOWN "4")}, click(3, 1, false)}));
    EXPECT_EQ(form_run(w, fields, 0, zones, 4), MOUSE_CANCEL);
    EXPECT_EQ(str(b, 3), "  4");
    EXPECT_EQ(zone_lists, nullptr);
}

// The three fields are drawn first, so the expected picture differs from the snapshot only by the
// two stored numbers. It also shows that registering zones leaves no mark on the screen.
TEST_F(FormTest, TheScreenShowsTheStoredValues) {
    for (int i = 0; i < 3; ++i) show(fields[i].col, fields[i].row, fields[i].text, fields[i].width);
    const test::Screen before = screen();
    script({keys("12" ENTER "3" ENTER)});
    form_run(w, fields, 0, zones, 4);
    EXPECT_EQ(str(b, 3), "  3");
    EXPECT_EQ(test::byte_difference(screen(), drawn_over(drawn_over(before, 2, 1, " 12"), 2, 2, "  3")), "");
}

}  // namespace
