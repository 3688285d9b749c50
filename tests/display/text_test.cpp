// Text output: text positions in the root window and in framed windows, attributes and
// colours, counted byte runs that must not split a character, blanks, formatted text
// and the Shift-JIS byte types.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "display/display.h"
#include "display_fixture.h"
#include "support/difference.h"

namespace {

using test::plane_pixel;

class TextTest : public test::DisplayTest {};

TEST_F(TextTest, PositionsCountFromTheRootWindowOrFromOneCellInside) {
    start();
    set_text_position(&root_window, 7, 3);
    EXPECT_EQ(root_window.cur_x, 56);
    EXPECT_EQ(root_window.cur_y, 48);
    EXPECT_EQ(current_window, &root_window);

    const struct {
        int16_t cell_h, col, row, x, y;
    } cases[] = {
        {18, 0, 0, 168, 101}, {18, 3, 2, 192, 137}, {20, 0, 1, 168, 122},
        {16, 0, 0, 168, 100}, {14, 1, 1, 176, 114},   // no centring upwards
    };
    for (const auto& c : cases) {
        Window w = make_window(160, 80, 8, c.cell_h, 20, 0, 0);
        set_text_position(&w, c.col, c.row);
        EXPECT_EQ(w.cur_x, c.x) << c.cell_h;
        EXPECT_EQ(w.cur_y, c.y) << c.cell_h;
        EXPECT_EQ(current_window, &w);
    }
    current_window = &root_window;
}

TEST_F(TextTest, PlacingTextLeavesAPendingLeadByteAlone) {
    start();
    put_char(&root_window, 0x82);
    set_text_position(&root_window, 10, 10);
    EXPECT_EQ(pending_lead, 0x82);
}

TEST_F(TextTest, UpdateAttrAppliesItsFourOperationsAndIgnoresOthers) {
    const struct {
        int16_t op;
        uint16_t result;
    } cases[] = {{ATTR_CLEAR, 0x08}, {ATTR_SET, 0x1B}, {ATTR_TOGGLE, 0x09},
                 {ATTR_ASSIGN, 0x13}, {4, 0x1A}, {-1, 0x1A}};
    for (const auto& c : cases) {
        Window w;
        w.attr = 0x1A;
        update_attr(&w, 0x13, c.op);
        EXPECT_EQ(w.attr, c.result) << c.op;
    }
}

TEST_F(TextTest, SetColorsActsOnTheCurrentWindowAndTheGlyphWriter) {
    start();
    Window w = make_window(160, 80, 8, 18, 20, 2, 3);
    set_text_position(&w, 0, 0);
    set_colors(-1, 5);
    EXPECT_EQ(w.fg, 2);
    EXPECT_EQ(w.bg, 5);
    EXPECT_EQ(text_fg, 7);
    EXPECT_EQ(text_bg, 5);
    set_colors(4, -1);
    EXPECT_EQ(w.fg, 4);
    EXPECT_EQ(w.bg, 5);
    EXPECT_EQ(text_fg, 4);
    EXPECT_EQ(root_window.fg, 7);
    current_window = &root_window;
}

TEST_F(TextTest, SetWindowColorsReachesTheGlyphWriterOnlyForTheRootWindow) {
    start();
    Window w = make_window(160, 80, 8, 18, 20, 2, 3);
    set_window_colors(&w, 12, -1);
    EXPECT_EQ(w.fg, 12);
    EXPECT_EQ(w.bg, 3);
    EXPECT_EQ(text_fg, 7);
    EXPECT_EQ(text_bg, 0);
    set_window_colors(&root_window, -1, 6);
    EXPECT_EQ(root_window.fg, 7);
    EXPECT_EQ(root_window.bg, 6);
    EXPECT_EQ(text_fg, 7);
    EXPECT_EQ(text_bg, 6);
    // The window's colours take effect with its next character.
    std::memset(font_buffer + 16 * 'X', 0xFF, 16);
    set_text_position(&w, 0, 0);
    put_char(&w, 'X');
    EXPECT_EQ(plane_pixel(machine, 168, 101), 12);
}

TEST_F(TextTest, PutStringStopsAtTheNulAndPutStringAtPlacesFirst) {
    start();
    put_string_at(&root_window, 2, 1, "AB\0CD"_sj);
    EXPECT_EQ(root_window.cur_x, 32);
    EXPECT_EQ(root_window.cur_y, 16);
    put_string(&root_window, "\x82\xA0Z"_sj);
    EXPECT_EQ(root_window.cur_x, 56);
}

TEST(SjisByteType, TypesMixedTextUpToTheIndex) {
    const uint8_t text[] = {'A', 0x82, 0xA0, 'B', 0x82, 0x20, 0x82, 0x7F, 0x88, 0x40,
                            0xE0, 0xFC, 0xFC, 0x80, 0x81, 0x00, 'C'};
    const int16_t expected[] = {0, 1, 2, 0, 1, -1, 1, -1, 1, 2, 1, 2, 1, 2, 1, -1, -1};
    for (int16_t i = 0; i < int16_t(sizeof text); ++i)
        EXPECT_EQ(sjis_byte_type(text, i), expected[i]) << i;
    EXPECT_EQ(sjis_byte_type(text, -1), -1);
    const uint8_t trail_lead[] = {0x82, 0x82, 0x82};   // a lead byte as a second byte
    EXPECT_EQ(sjis_byte_type(trail_lead, 1), 2);
    EXPECT_EQ(sjis_byte_type(trail_lead, 2), 1);
}

TEST_F(TextTest, PutBytesAtDropsALoneLeadByteAtTheEnd) {
    const uint8_t two_kanji[] = {0x82, 0xA0, 0x82, 0xA2};
    const struct {
        int16_t n;
        int16_t advance;
    } cases[] = {{4, 32}, {3, 16}, {2, 16}, {1, 0}, {0, 0}};
    for (const auto& c : cases) {
        start(4, 0);
        const auto before = machine.vram.planes;
        put_bytes_at(&root_window, 4, 2, two_kanji, c.n);
        EXPECT_EQ(root_window.cur_x, 32 + c.advance) << c.n;
        EXPECT_EQ(root_window.cur_y, 32) << c.n;
        EXPECT_EQ(pending_lead, 0) << c.n;
        EXPECT_EQ(machine.vram.planes == before, c.advance == 0) << c.n;
        display_reset();
    }
}

TEST_F(TextTest, PutBytesAtWritesNulBytesAsGlyphs) {
    start(4, 0);
    std::memset(font_buffer, 0xFF, 16);
    const uint8_t data[] = {'A', 0x00, 'B'};
    put_bytes_at(&root_window, 0, 0, data, 3);
    EXPECT_EQ(root_window.cur_x, 24);
    EXPECT_EQ(plane_pixel(machine, 8, 0), 7);
}

TEST_F(TextTest, PutBlanksAtErasesInTheWindowColours) {
    start(4, 9);
    std::memset(font_buffer + 16 * ' ', 0, 16);
    Window w = make_window(0, 0, 8, 16, 0, 1, 2);
    w.attr = ATTR_WIDE;
    put_blanks_at(&w, 1, 1, 3);
    EXPECT_EQ(w.cur_x, 64);   // column 1 is one cell in: pixel 16, then 3 x 16
    for (int x = 0; x < 96; ++x)
        ASSERT_EQ(plane_pixel(machine, x, 20), x >= 16 && x < 64 ? 2 : 9) << x;
    put_blanks_at(&w, 0, 0, 0);
    EXPECT_EQ(w.cur_x, 8);
}

TEST_F(TextTest, PrintAtFormatsLikePrintf) {
    start(4, 0);
    print_at(&root_window, 0, 3, "%3d|%-4s|%02X", 42, "ab", 0xE);
    const auto printed = machine.vram.planes;
    const int16_t end = root_window.cur_x;
    test::fill_colour(machine, 0);
    put_string_at(&root_window, 0, 3, " 42|ab  |0E"_sj);
    EXPECT_EQ(root_window.cur_x, end);
    EXPECT_EQ(test::plane_difference(machine.vram.planes, printed), "");
}

TEST_F(TextTest, PrintAtCutsAnOverLongTextAtEightyFiveBytes) {
    start(4, 0);
    const std::string long_text(300, 'x');
    print_at(&root_window, 0, 0, "%s", long_text.c_str());
    EXPECT_EQ(root_window.cur_x, 85 * 8);
    EXPECT_EQ(pending_lead, 0);

    // Cut inside a double-byte character: its lead byte is not left waiting.
    std::string kanji = "AB";
    for (int i = 0; i < 60; ++i) kanji += "漢";
    print_at(&root_window, 0, 2, "%s", kanji.c_str());
    EXPECT_EQ(root_window.cur_x, 84 * 8);
    EXPECT_EQ(pending_lead, 0);

    // 85 bytes fit whole.
    std::string fits = "A";
    for (int i = 0; i < 42; ++i) fits += "漢";
    print_at(&root_window, 0, 4, "%s", fits.c_str());
    EXPECT_EQ(root_window.cur_x, 85 * 8);
}

}  // namespace
