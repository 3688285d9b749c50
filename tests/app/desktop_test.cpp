// The desktop after start-up: the brick tile over the whole screen, worked out pixel by
// pixel from the tile table, and the title 32 pixels tall in colour 1 on 7 from x 192.
#include <cstring>

#include <gtest/gtest.h>

#include "app/app.h"
#include "display/display.h"
#include "support/program_test.h"
#include "text/sjis.h"

namespace {

uint8_t screen_colour(const pc98::Machine& m, int x, int y) {
    const int offset = y * 80 + x / 8;
    uint8_t colour = 0;
    for (int p = 0; p < 4; ++p)
        colour |= uint8_t(((m.vram.planes[p][offset] >> (7 - x % 8)) & 1) << p);
    return colour;
}

// Colour of the brick tile at a screen pixel: row y mod 16, plane p's word at 8 r + 2 p.
uint8_t tile_colour(int x, int y) {
    const uint8_t* row = desktop_tile + 8 * (y % 16);
    uint8_t colour = 0;
    for (int p = 0; p < 4; ++p) {
        const uint8_t b = row[2 * p + (x % 16) / 8];
        if (b & (0x80 >> (x % 8))) colour |= uint8_t(1 << p);
    }
    return colour;
}

TEST(DesktopTile, IsABrickWallInFourColours) {
    // Faces 15, lit edges 7, shaded edges 8, mortar 14 (spot checks of the table).
    EXPECT_EQ(tile_colour(3, 3), 15);
    EXPECT_EQ(tile_colour(0, 0), 7);
    EXPECT_EQ(tile_colour(14, 6), 8);
    EXPECT_EQ(tile_colour(5, 7), 14);
    EXPECT_EQ(tile_colour(8, 11), 15);
    EXPECT_EQ(tile_colour(7, 15), 14);
}

TEST(TitleText, IsThirtyFiveBytesOfShiftJis) {
    EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(title_text)), 35u);
    EXPECT_EQ(0, std::memcmp(title_text, "☆ザルキオン パラメータ・エディタ☆", 36));
    EXPECT_EQ(title_text[0], 0x81);
    EXPECT_EQ(title_text[1], 0x99);
}

class DesktopTest : public test::ProgramTest {};

TEST_F(DesktopTest, TheTileCoversTheScreenAndTheTitleSitsOnItTall) {
    start_display(4);
    draw_desktop();
    EXPECT_EQ(root_window.attr, 0);
    EXPECT_EQ(root_window.fg, 1);
    EXPECT_EQ(root_window.bg, 7);

    // The title's pixels, cell by cell, from the fonts, each glyph row twice.
    bool title[32][35 * 8] = {};
    int cell = 0;
    for (int i = 0; i < 35;) {
        const uint8_t b = title_text[i];
        if (b >= 0x81 && b <= 0x9F) {
            uint8_t rows[32];
            ASSERT_TRUE(machine.fonts->kanji(text::sjis_to_jis(b, title_text[i + 1]), rows));
            for (int r = 0; r < 32; ++r)
                for (int px = 0; px < 16; ++px)
                    title[r][cell * 8 + px] = rows[(r / 2) * 2 + px / 8] & (0x80 >> (px % 8));
            cell += 2;
            i += 2;
        } else {
            const uint8_t* rows = machine.fonts->ank(b);
            for (int r = 0; r < 32; ++r)
                for (int px = 0; px < 8; ++px) title[r][cell * 8 + px] = rows[r / 2] & (0x80 >> px);
            cell += 1;
            i += 1;
        }
    }
    ASSERT_EQ(cell, 35);

    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 640; ++x) {
            uint8_t expected = tile_colour(x, y);
            if (y < 32 && x >= 192 && x < 192 + 35 * 8) expected = title[y][x - 192] ? 1 : 7;
            ASSERT_EQ(screen_colour(machine, x, y), expected) << x << "," << y;
        }
}

}  // namespace
