// Glyph rendering: every combination of the text attributes on known glyphs checked
// against a pixel model, the byte-level cases of bold and slant, and put_char's
// Shift-JIS pairing, advance and backspace.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "display/display.h"
#include "display_fixture.h"
#include "support/difference.h"

namespace {

using test::plane_pixel;

constexpr uint8_t GLYPH_A[16] = {0x10, 0x81, 0x40, 0xFF, 0x00, 0x3C, 0x42, 0x99,
                                 0x01, 0x80, 0x55, 0xAA, 0x18, 0x24, 0x7E, 0x00};
// A 16x16 user character with set pixels on both sides of the byte seam.
constexpr uint16_t USER_CODE = 0x7621;
constexpr uint8_t GLYPH_USER[34] = {
    0x02, 0x02,
    0x00, 0x40, 0x80, 0x01, 0x01, 0x80, 0xFF, 0x00, 0x00, 0xFF, 0x12, 0x34, 0x56, 0x78,
    0x9A, 0xBC, 0xDE, 0xF0, 0x00, 0x00, 0xC0, 0x03, 0x81, 0x81, 0x7E, 0x7E, 0x01, 0x00,
    0x00, 0x80, 0xAA, 0x55};

// A glyph as rows of pixels, and what each attribute does to it pixel by pixel.
using Bitmap = std::vector<std::vector<bool>>;

Bitmap from_rows(const uint8_t* rows, int width, int height) {
    Bitmap b(static_cast<size_t>(height), std::vector<bool>(static_cast<size_t>(width)));
    for (int r = 0; r < height; ++r)
        for (int i = 0; i < width; ++i)
            b[r][i] = rows[r * (width / 8) + i / 8] & (0x80 >> (i % 8));
    return b;
}

// A pixel also lights where its right neighbour is lit; the last pixel of a byte looks
// at the already thickened first pixel of the next byte.
Bitmap model_bold(Bitmap b) {
    for (auto& row : b) {
        const auto old = row;
        for (int i = int(row.size()) - 1; i >= 0; --i) {
            if (i + 1 >= int(row.size())) continue;
            row[i] = old[i] || (i % 8 == 7 ? row[i + 1] : old[i + 1]);
        }
    }
    return b;
}

Bitmap model_wide(const Bitmap& b) {
    Bitmap out;
    for (const auto& row : b) {
        std::vector<bool> wide;
        for (bool px : row) wide.insert(wide.end(), {px, px});
        out.push_back(wide);
    }
    return out;
}

Bitmap model_tall(const Bitmap& b) {
    Bitmap out;
    for (const auto& row : b) out.insert(out.end(), {row, row});
    return out;
}

Bitmap model_glyph(const Bitmap& source, uint16_t attr) {
    Bitmap b = source;
    if (attr & ATTR_BOLD) b = model_bold(b);
    if (attr & ATTR_WIDE) b = model_wide(b);
    if (attr & ATTR_TALL) b = model_tall(b);
    if (attr & ATTR_UNDERLINE) b.back().assign(b.back().size(), true);
    return b;
}

// Checks the screen around a glyph drawn at (x, y) over a screen of colour `screen`.
void expect_glyph(const pc98::Machine& m, int x, int y, const Bitmap& g, uint16_t attr,
                  uint8_t fg, uint8_t bg, uint8_t screen, uint8_t plane_mask) {
    const int x0 = x / 8 * 8;
    const int height = int(g.size()), width = int(g[0].size());
    for (int yy = y - 2; yy < y + height + 2; ++yy)
        for (int xx = x0 - 8; xx < x0 + width + 16; ++xx) {
            if (xx < 0 || xx >= 640 || yy < 0 || yy >= 400) continue;
            uint8_t expected = screen;
            const int r = yy - y;
            if (r >= 0 && r < height) {
                const int shift = (attr & ATTR_SLANT) ? (height - 1 - r) / 4 : 0;
                const int i = xx - x0 - shift;
                if (i >= 0 && i < width) expected = g[r][i] ? fg : bg;
            }
            ASSERT_EQ(plane_pixel(m, xx, yy) & plane_mask, expected & plane_mask)
                << "attr " << attr << " fg " << int(fg) << " bg " << int(bg) << " pixel "
                << xx - x0 << "," << r;
        }
}

class GlyphTest : public test::DisplayTest {
protected:
    void start(int16_t planes = 4, uint8_t background = 9) {
        DisplayTest::start(planes, background);
        std::memcpy(font_buffer + 16 * 'A', GLYPH_A, 16);
        pc98::crt_define_char(USER_CODE, GLYPH_USER);
    }
};

TEST_F(GlyphTest, EveryAttributeCombinationMatchesThePixelModel) {
    struct Source {
        uint16_t code;
        Bitmap bitmap;
    };
    const Source sources[] = {{'A', from_rows(GLYPH_A, 8, 16)},
                              {USER_CODE, from_rows(GLYPH_USER + 2, 16, 16)}};
    const uint8_t colours[][2] = {{1, 7}, {14, 3}, {0, 15}, {5, 5}};
    for (int16_t planes : {4, 3}) {
        for (const Source& s : sources)
            for (uint16_t attr = 0; attr < 32; ++attr)
                for (const auto& c : colours) {
                    start(planes, 10);
                    text_fg = c[0];
                    text_bg = c[1];
                    draw_glyph(203, 100, s.code, attr);
                    const uint8_t mask = planes == 4 ? 0x0F : 0x07;
                    expect_glyph(machine, 203, 100, model_glyph(s.bitmap, attr), attr, c[0],
                                 c[1], 10, mask);
                    if (planes == 3) {
                        for (int i = 0; i < 32000; ++i)
                            ASSERT_EQ(machine.vram.planes[3][i], 0xFF) << "attr " << attr;
                    }
                    if (HasFatalFailure()) return;
                    display_reset();
                }
    }
}

TEST_F(GlyphTest, BitsBeyondTheFiveAttributesAreIgnored) {
    start(4, 0);
    text_fg = 7;
    text_bg = 0;
    draw_glyph(80, 40, 'A', 0xFFE0 | ATTR_WIDE);
    expect_glyph(machine, 80, 40, model_glyph(from_rows(GLYPH_A, 8, 16), ATTR_WIDE),
                 ATTR_WIDE, 7, 0, 0, 0x0F);
}

TEST_F(GlyphTest, BoldThickensToTheLeftAndAcrossTheByteSeam) {
    start(4, 0);
    text_fg = 1;
    text_bg = 0;
    draw_glyph(0, 0, 'A', ATTR_BOLD);
    EXPECT_EQ(machine.vram.planes[0][0], 0x30);        // 10h
    EXPECT_EQ(machine.vram.planes[0][80], 0x83);       // 81h: nothing left of pixel 0
    draw_glyph(16, 0, USER_CODE, ATTR_BOLD);
    EXPECT_EQ(machine.vram.planes[0][2], 0x01);        // 00h 40h: two places left
    EXPECT_EQ(machine.vram.planes[0][3], 0xC0);
    EXPECT_EQ(machine.vram.planes[0][80 + 2], 0x80);   // 80h 01h
    EXPECT_EQ(machine.vram.planes[0][80 + 3], 0x03);
}

TEST_F(GlyphTest, SlantShiftsRowsRightTowardsTheTopAndKeepsTheScreenBesideThem) {
    start(4, 0);
    uint8_t bar[16];
    std::memset(bar, 0x80, sizeof bar);
    std::memcpy(font_buffer + 16 * 'I', bar, 16);
    text_fg = 15;
    text_bg = 2;
    draw_glyph(320, 200, 'I', ATTR_SLANT);
    for (int r = 0; r < 16; ++r) {
        const int shift = (15 - r) / 4;   // 3 for the top 4 rows, 0 for the bottom 4
        for (int i = -1; i < 12; ++i) {
            uint8_t expected = 0;
            if (i == shift) expected = 15;
            else if (i > shift && i < shift + 8) expected = 2;
            ASSERT_EQ(plane_pixel(machine, 320 + i, 200 + r), expected) << r << "," << i;
        }
    }
    // 32 rows tall and 16 wide: up to 7 pixels, still within the first byte.
    display_reset();
    start(4, 0);
    std::memcpy(font_buffer + 16 * 'I', bar, 16);
    text_fg = 15;
    text_bg = 2;
    draw_glyph(320, 200, 'I', ATTR_SLANT | ATTR_TALL | ATTR_WIDE);
    EXPECT_EQ(plane_pixel(machine, 327, 200), 15);
    EXPECT_EQ(plane_pixel(machine, 326, 200), 0);
    EXPECT_EQ(plane_pixel(machine, 320, 231), 15);
    EXPECT_EQ(plane_pixel(machine, 336, 231), 0);
}

TEST_F(GlyphTest, KanjiComeFromTheRomAndUnderlineWithTallIsRow31) {
    start(4, 0);
    text_fg = 4;
    text_bg = 1;
    uint8_t rows[32];
    ASSERT_TRUE(machine.fonts->kanji(0x2422, rows));
    draw_glyph(64, 48, 0x2422, ATTR_TALL | ATTR_UNDERLINE);
    Bitmap expected = model_tall(from_rows(rows, 16, 16));
    expected[31].assign(16, true);
    expect_glyph(machine, 64, 48, expected, 0, 4, 1, 0, 0x0F);
}

// ---- put_char ----------------------------------------------------------------------------

class PutCharTest : public GlyphTest {};

TEST_F(PutCharTest, APairDrawsOneDoubleByteGlyphAndAdvancesTwoCells) {
    for (uint16_t attr : {uint16_t(0), ATTR_WIDE}) {
        start(4, 0);
        Window w = make_window(80, 32, 8, 16, 0, 6, 1);
        w.attr = attr;
        w.cur_x = 88;
        w.cur_y = 48;
        const auto before = machine.vram.planes;
        put_char(&w, 0x82);
        EXPECT_EQ(test::plane_difference(machine.vram.planes, before), "");
        EXPECT_EQ(w.cur_x, 88);
        EXPECT_EQ(pending_lead, 0x82);
        put_char(&w, 0xA0);
        EXPECT_EQ(pending_lead, 0);
        EXPECT_EQ(w.cur_x, 88 + (attr ? 32 : 16));
        EXPECT_EQ(w.cur_y, 48);
        uint8_t rows[32];
        ASSERT_TRUE(machine.fonts->kanji(0x2422, rows));
        expect_glyph(machine, 88, 48, model_glyph(from_rows(rows, 16, 16), attr), attr, 6, 1,
                     0, 0x0F);
        display_reset();
    }
}

TEST_F(PutCharTest, SingleBytesAdvanceOneCellAndTallKeepsTheRow) {
    start(4, 0);
    Window w = make_window(0, 0, 8, 16, 0, 3, 0);
    w.attr = ATTR_TALL;
    w.cur_x = 40;
    w.cur_y = 16;
    put_char(&w, 'A');
    EXPECT_EQ(w.cur_x, 48);
    EXPECT_EQ(w.cur_y, 16);
    expect_glyph(machine, 40, 16, model_tall(from_rows(GLYPH_A, 8, 16)), 0, 3, 0, 0, 0x0F);
    // Control bytes are drawn as their font glyphs.
    std::memcpy(font_buffer + 16 * 0x0D, GLYPH_A, 16);
    w.attr = 0;
    put_char(&w, 0x0D);
    EXPECT_EQ(w.cur_x, 56);
    EXPECT_EQ(plane_pixel(machine, 51, 16), 3);
}

TEST_F(PutCharTest, BackspaceMovesBackWithoutDrawing) {
    start(4, 0);
    Window w = make_window(0, 0, 8, 16, 0, 3, 0);
    w.cur_x = 80;
    const auto before = machine.vram.planes;
    put_char(&w, 0x08);
    EXPECT_EQ(w.cur_x, 72);
    w.attr = ATTR_WIDE;
    put_char(&w, 0x08);
    EXPECT_EQ(w.cur_x, 56);
    EXPECT_EQ(test::plane_difference(machine.vram.planes, before), "");
}

TEST_F(PutCharTest, AnInvalidPairDrawsGlyphZeroAndStillAdvancesTwoCells) {
    uint8_t zero[16];
    for (int i = 0; i < 16; ++i) zero[i] = uint8_t(0xF0 >> (i % 4));
    const uint8_t pairs[][2] = {{0x82, 0x08}, {0x81, 0x7F}, {0x88, 0x20}, {0xF0, 0x40},
                                {0x9F, 0xFD}};
    for (const auto& pair : pairs) {
        start(4, 0);
        std::memcpy(font_buffer, zero, 16);
        Window w = make_window(0, 0, 8, 16, 0, 5, 2);
        w.cur_x = 160;
        put_char(&w, pair[0]);
        put_char(&w, pair[1]);
        EXPECT_EQ(w.cur_x, 176) << int(pair[0]) << " " << int(pair[1]);
        expect_glyph(machine, 160, 0, from_rows(zero, 8, 16), 0, 5, 2, 0, 0x0F);
        EXPECT_EQ(plane_pixel(machine, 168, 5), 0);   // 8 pixels wide: the rest untouched
        display_reset();
    }
}

TEST_F(PutCharTest, ALeadByteGivenToOneWindowPairsInTheNextWindow) {
    start(4, 0);
    Window a = make_window(0, 0, 8, 16, 0, 1, 0);
    Window b = make_window(320, 160, 8, 16, 0, 6, 3);
    a.cur_x = 16;
    b.cur_x = 400;
    b.cur_y = 200;
    put_char(&a, 0x88);
    put_char(&b, 0x9F);   // 亜, JIS 3021h, drawn in b at b's position in b's colours
    EXPECT_EQ(a.cur_x, 16);
    EXPECT_EQ(b.cur_x, 416);
    uint8_t rows[32];
    ASSERT_TRUE(machine.fonts->kanji(0x3021, rows));
    expect_glyph(machine, 400, 200, from_rows(rows, 16, 16), 0, 6, 3, 0, 0x0F);
    EXPECT_EQ(plane_pixel(machine, 16, 5), 0);
}

}  // namespace
