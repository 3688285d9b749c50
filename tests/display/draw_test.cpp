// The drawing primitives: tile_fill against a pixel model of the tile, and the LIO line
// and paint calls with the blocks they leave in lio_area.
#include <cstring>

#include <gtest/gtest.h>

#include "display/display.h"
#include "display_fixture.h"
#include "pc98/lio.h"
#include "support/difference.h"

namespace {

using test::plane_pixel;

// A tile whose every word differs, so that a wrong row, plane or byte shows.
struct DistinctTile {
    uint8_t bytes[128];
    DistinctTile() {
        for (int i = 0; i < 128; ++i) bytes[i] = uint8_t(i * 37 + 11);
    }
};

// The colour tile_fill gives pixel (x, y) with `planes` planes and a tile of `words`.
uint8_t tile_colour(const uint8_t* tile, int words, int planes, int x, int y) {
    const int rows = words / planes;
    uint8_t colour = 0;
    for (int p = 0; p < planes; ++p) {
        const uint8_t* word = tile + 2 * ((y % rows) * planes + p);
        const int bit = x % 16;
        const uint8_t b = word[bit / 8];
        if (b & (0x80 >> (bit % 8))) colour |= uint8_t(1 << p);
    }
    return colour;
}

class TileFillTest : public test::DisplayTest {};

struct FillCase {
    int16_t x1, y1, x2, y2;
};

TEST_F(TileFillTest, PixelsInsideTakeTheTileAndPixelsOutsideKeepTheScreen) {
    const FillCase cases[] = {
        {3, 0, 12, 3},       // within one word: pixels 3-12 only
        {8, 5, 40, 9},       // merged edges around one whole word
        {16, 20, 47, 40},    // whole words only
        {15, 2, 16, 2},      // two neighbouring one-pixel edges
        {0, 399, 0, 399},    // a single pixel
        {639, 0, 639, 0},
        {100, 17, 530, 250}, // rows anchored to the screen, not to y1
    };
    DistinctTile tile;
    for (const FillCase& c : cases) {
        start();
        const uint8_t background = 9;
        tile_fill(c.x1, c.y1, c.x2, c.y2, 64, tile.bytes);
        const int y_from = c.y1 > 0 ? c.y1 - 1 : 0, y_to = c.y2 < 399 ? c.y2 + 1 : 399;
        for (int y = y_from; y <= y_to; ++y)
            for (int x = 0; x < 640; ++x) {
                const bool inside = x >= c.x1 && x <= c.x2 && y >= c.y1 && y <= c.y2;
                const uint8_t expected =
                    inside ? tile_colour(tile.bytes, 64, 4, x, y) : background;
                ASSERT_EQ(plane_pixel(machine, x, y), expected)
                    << "fill " << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2
                    << " at " << x << "," << y;
            }
        display_reset();
    }
}

TEST_F(TileFillTest, TheWholeScreenWithFourPlanesWritesEveryWord) {
    start(4, 0);
    DistinctTile tile;
    tile_fill(0, 0, 639, 399, 64, tile.bytes);
    for (int p = 0; p < 4; ++p)
        for (int y = 0; y < 400; ++y)
            for (int c = 0; c < 40; ++c) {
                const uint8_t* word = tile.bytes + 2 * ((y % 16) * 4 + p);
                ASSERT_EQ(machine.vram.planes[p][80 * y + 2 * c], word[0]);
                ASSERT_EQ(machine.vram.planes[p][80 * y + 2 * c + 1], word[1]);
            }
}

TEST_F(TileFillTest, ThreePlanesReadTheSameTileAsTwentyOneRowsOfThreeWords) {
    start(3, 0);
    std::memset(machine.vram.planes[3].data(), 0x5A, 32000);
    DistinctTile tile;
    tile_fill(0, 0, 639, 399, 64, tile.bytes);
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 640; x += 3)
            ASSERT_EQ(plane_pixel(machine, x, y) & 7, tile_colour(tile.bytes, 64, 3, x, y))
                << x << "," << y;
    // Row 16 is tile row 16 of 21, which 4-plane reading would have wrapped to row 0.
    EXPECT_EQ(machine.vram.planes[0][80 * 16], tile.bytes[2 * 48]);
    for (int i = 0; i < 32000; ++i) ASSERT_EQ(machine.vram.planes[3][i], 0x5A);
}

TEST_F(TileFillTest, AdjacentFillsJoinSeamlessly) {
    DistinctTile tile;
    start(4, 0);
    tile_fill(0, 0, 639, 399, 64, tile.bytes);
    const auto whole = machine.vram.planes;
    test::fill_colour(machine, 0);
    tile_fill(0, 0, 204, 133, 64, tile.bytes);
    tile_fill(205, 0, 639, 133, 64, tile.bytes);
    tile_fill(0, 134, 639, 399, 64, tile.bytes);
    EXPECT_EQ(test::plane_difference(machine.vram.planes, whole), "");
}

TEST_F(TileFillTest, LinesBeyondTheSegmentWrapToItsStartAsOffsetsDo) {
    start(4, 0);
    DistinctTile tile;
    tile_fill(0, 819, 639, 819, 64, tile.bytes);   // line 819 starts at 65520
    const uint8_t* word = tile.bytes + 2 * ((819 % 16) * 4);
    for (int i = 0; i < 80; ++i)
        ASSERT_EQ(machine.vram.planes[0][uint16_t(65520 + i)], word[i & 1]) << i;
    EXPECT_EQ(machine.vram.planes[0][64], 0);
}

class LioTest : public test::DisplayTest {};

TEST_F(LioTest, LineFillsTheGlineBlockAndLeavesThePatternFieldsForStyleZero) {
    start(4, 0);
    std::memset(lio_area, 0xEE, 0x20);
    lio_line(10, 20, 30, 20, 5, 0, 0, 0x1234, 9, nullptr);
    // The block is packed: its wider fields are read as values (unary +), not bound.
    pc98::LioGline block;
    std::memcpy(&block, lio_area, sizeof block);
    EXPECT_EQ(+block.x1, 10);
    EXPECT_EQ(+block.y1, 20);
    EXPECT_EQ(+block.x2, 30);
    EXPECT_EQ(+block.y2, 20);
    EXPECT_EQ(block.colour, 5);
    EXPECT_EQ(block.kind, 0);
    EXPECT_EQ(block.style, 0);
    EXPECT_EQ(+block.pattern, 0xEEEE);
    EXPECT_EQ(block.tile_len, 0xEE);
    for (int x = 9; x <= 31; ++x)
        EXPECT_EQ(plane_pixel(machine, x, 20), x >= 10 && x <= 30 ? 5 : 0) << x;

    const uint8_t tile[8] = {0xFF, 0, 0, 0, 0, 0xFF, 0, 0};
    lio_line(100, 100, 131, 101, 3, 2, 2, 0x0006, 8, tile);
    std::memcpy(&block, lio_area, sizeof block);
    EXPECT_EQ(block.kind, 2);
    EXPECT_EQ(block.style, 2);
    EXPECT_EQ(+block.pattern, 0x0006);
    EXPECT_EQ(block.tile_len, 8);
    EXPECT_EQ(+block.tile, tile);
    EXPECT_EQ(plane_pixel(machine, 100, 100), 1);   // tile row 0 on an even line
    EXPECT_EQ(plane_pixel(machine, 131, 101), 2);   // tile row 1 on an odd line
}

TEST_F(LioTest, PaintTileFillsTheGpaint2BlockAndFloodsUpToTheBorder) {
    start(4, 0);
    lio_line(50, 50, 80, 70, 3, 1, 0, 0, 0, nullptr);   // outline in colour 3
    std::memset(lio_area, 0xEE, 0x20);
    const uint8_t tile[8] = {0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0};   // colour 6, 2 rows
    lio_paint_tile(60, 60, 8, tile, 3);
    pc98::LioGpaint2 block;
    std::memcpy(&block, lio_area, sizeof block);
    EXPECT_EQ(+block.x, 60);
    EXPECT_EQ(+block.y, 60);
    EXPECT_EQ(block.unused4, 0xEE);
    EXPECT_EQ(block.tile_len, 8);
    EXPECT_EQ(+block.tile, tile);
    EXPECT_EQ(block.border, 3);
    EXPECT_EQ(+block.work_start, 0x12F8);
    EXPECT_EQ(+block.work_end, 0x1200);
    EXPECT_EQ(plane_pixel(machine, 51, 51), 6);
    EXPECT_EQ(plane_pixel(machine, 79, 69), 6);
    EXPECT_EQ(plane_pixel(machine, 50, 60), 3);
    EXPECT_EQ(plane_pixel(machine, 49, 60), 0);
    EXPECT_EQ(plane_pixel(machine, 81, 60), 0);
}

}  // namespace
