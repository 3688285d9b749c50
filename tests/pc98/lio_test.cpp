#include "pc98/lio.h"

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "pc98/machine.h"
#include "pc98/vram.h"
#include "support/machine_test.h"
#include "support/difference.h"

namespace {

using pc98::Lio;
using pc98::LioGline;
using pc98::LioGpaint2;
using pc98::Vram;
using Pixel = std::pair<int, int>;

constexpr uint8_t GLINE = 0xA7, GPAINT2 = 0xAA;

class LioTest : public ::testing::Test {
protected:
    LioTest() { vram->palette_mode = 2; }

    uint8_t line(int x1, int y1, int x2, int y2, uint8_t colour, uint8_t kind = 0,
                 uint8_t style = 0, uint16_t pattern = 0, const std::vector<uint8_t>& tile = {}) {
        LioGline g{};
        g.x1 = static_cast<int16_t>(x1);
        g.y1 = static_cast<int16_t>(y1);
        g.x2 = static_cast<int16_t>(x2);
        g.y2 = static_cast<int16_t>(y2);
        g.colour = colour;
        g.kind = kind;
        g.style = style;
        g.pattern = pattern;
        g.tile_len = static_cast<uint8_t>(tile.size());
        g.tile = tile.empty() ? nullptr : tile.data();
        return lio.call(GLINE, &g, *vram);
    }
    uint8_t paint(int x, int y, const std::vector<uint8_t>& tile, uint8_t border) {
        LioGpaint2 g{};
        g.x = static_cast<int16_t>(x);
        g.y = static_cast<int16_t>(y);
        g.tile_len = static_cast<uint8_t>(tile.size());
        g.tile = tile.data();
        g.border = border;
        g.work_start = 0x12F8;
        g.work_end = 0x1200;
        return lio.call(GPAINT2, &g, *vram);
    }
    // The colours of a rectangle as rows of hexadecimal digits.
    std::vector<std::string> picture(int x, int y, int w, int h) const {
        std::vector<std::string> rows;
        for (int r = 0; r < h; ++r) {
            std::string row;
            for (int c = 0; c < w; ++c) row += "0123456789ABCDEF"[vram->pixel(x + c, y + r)];
            rows.push_back(row);
        }
        return rows;
    }
    std::set<Pixel> lit() const {
        std::set<Pixel> pixels;
        for (int y = 0; y < pc98::SCREEN_H; ++y)
            for (int x = 0; x < pc98::SCREEN_W; ++x)
                if (vram->pixel(x, y) != 0) pixels.insert({x, y});
        return pixels;
    }
    void fill_screen(uint8_t colour) {
        for (int y = 0; y < pc98::SCREEN_H; ++y)
            for (int x = 0; x < pc98::SCREEN_W; ++x) vram->set_pixel(x, y, colour);
    }
    // A tile of solid rows for the planes in use: each colour gives one row.
    std::vector<uint8_t> solid_rows(std::initializer_list<uint8_t> colours) const {
        std::vector<uint8_t> tile;
        for (const uint8_t c : colours)
            for (int p = 0; p < vram->planes_in_use(); ++p) tile.push_back((c >> p) & 1 ? 0xFF : 0x00);
        return tile;
    }

    std::unique_ptr<Vram> vram = std::make_unique<Vram>();
    Lio lio;
};

// Each case is drawn from both ends; together the four slopes cover all eight
// octants. Where the short axis falls on a half, the pixel rounds up.
TEST_F(LioTest, LinesSetBothEndsAndRoundHalvesUpInEveryDirection) {
    struct Case {
        const char* name;
        int x1, y1, x2, y2;
        std::set<Pixel> pixels;   // relative to (100, 50)
    };
    const Case cases[] = {
        {"shallow down", 0, 0, 4, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
        {"shallow up", 0, 2, 4, 0, {{0, 2}, {1, 2}, {2, 1}, {3, 1}, {4, 0}}},
        {"steep down", 0, 0, 2, 4, {{0, 0}, {1, 1}, {1, 2}, {2, 3}, {2, 4}}},
        {"steep up", 2, 0, 0, 4, {{2, 0}, {2, 1}, {1, 2}, {1, 3}, {0, 4}}},
        {"diagonal", 0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {"horizontal", 0, 0, 3, 0, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
        {"vertical", 0, 0, 0, 2, {{0, 0}, {0, 1}, {0, 2}}},
        {"one point", 0, 0, 0, 0, {{0, 0}}},
        {"long shallow", 0, 0, 7, 1, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 1}, {5, 1}, {6, 1}, {7, 1}}},
    };
    for (const Case& c : cases) {
        std::set<Pixel> expected;
        for (const auto& [x, y] : c.pixels) expected.insert({100 + x, 50 + y});
        for (const bool reversed : {false, true}) {
            vram->planes = {};
            if (reversed)
                EXPECT_EQ(line(100 + c.x2, 50 + c.y2, 100 + c.x1, 50 + c.y1, 5), 0);
            else
                EXPECT_EQ(line(100 + c.x1, 50 + c.y1, 100 + c.x2, 50 + c.y2, 5), 0);
            EXPECT_EQ(lit(), expected) << c.name << (reversed ? " reversed" : "");
            EXPECT_EQ(vram->pixel(100 + c.x1, 50 + c.y1), 5) << c.name;
        }
    }
}

TEST_F(LioTest, DrawingIsClippedToTheScreen) {
    struct Case {
        const char* name;
        int x1, y1, x2, y2;
        uint8_t kind, style;
        std::set<Pixel> pixels;
    };
    const Case cases[] = {
        {"line from off the top left", -3, -3, 1, 1, 0, 0, {{0, 0}, {1, 1}}},
        {"line off the right edge", 637, 399, 700, 399, 0, 0, {{637, 399}, {638, 399}, {639, 399}}},
        {"line wholly off screen", -10, 5, -1, 5, 0, 0, {}},
        {"outline across the corner", 638, 398, 660, 420, 1, 0, {{638, 398}, {639, 398}, {638, 399}}},
        {"filled box across the corner", -5, -5, 1, 0, 2, 0, {{0, 0}, {1, 0}}},
    };
    for (const Case& c : cases) {
        vram->planes = {};
        line(c.x1, c.y1, c.x2, c.y2, 9, c.kind, c.style);
        EXPECT_EQ(lit(), c.pixels) << c.name;
        // Nothing written past the shown part of a plane or wrapped onto another line.
        for (int p = 0; p < 4; ++p)
            for (int i = pc98::PLANE_BYTES; i < pc98::PLANE_BACKING; ++i)
                ASSERT_EQ(vram->planes[p][i], 0) << c.name;
    }
}

TEST_F(LioTest, BoxesOutlinedAndFilledInEachStyle) {
    struct Case {
        const char* name;
        uint8_t kind, style;
        uint16_t pattern;
        std::vector<std::string> picture;   // (9, 19) to (16, 24), over colour 1
    };
    const Case cases[] = {
        {"outline", 1, 0, 0,
         {"11111111", "1CCCCCC1", "1C1111C1", "1C1111C1", "1CCCCCC1", "11111111"}},
        {"solid", 2, 0, 0,
         {"11111111", "1CCCCCC1", "1CCCCCC1", "1CCCCCC1", "1CCCCCC1", "11111111"}},
        {"edge and inside", 2, 1, 0x0F03,   // only the low byte is the inside colour
         {"11111111", "1CCCCCC1", "1C3333C1", "1C3333C1", "1CCCCCC1", "11111111"}},
        {"inside colour 0", 2, 1, 0x0000,
         {"11111111", "1CCCCCC1", "1C0000C1", "1C0000C1", "1CCCCCC1", "11111111"}},
    };
    for (const Case& c : cases) {
        for (const bool reversed : {false, true}) {
            fill_screen(1);
            if (reversed)
                EXPECT_EQ(line(15, 23, 10, 20, 12, c.kind, c.style, c.pattern), 0);
            else
                EXPECT_EQ(line(10, 20, 15, 23, 12, c.kind, c.style, c.pattern), 0);
            EXPECT_EQ(picture(9, 19, 8, 6), c.picture) << c.name << (reversed ? " reversed" : "");
        }
    }
}

TEST_F(LioTest, BoxesOneLineHighOrWideAreLines) {
    fill_screen(0);
    line(20, 5, 24, 5, 6, 1);
    line(30, 5, 30, 8, 6, 2, 1, 0x0002);
    EXPECT_EQ(picture(20, 5, 5, 1), std::vector<std::string>{"66666"});
    EXPECT_EQ(picture(30, 4, 1, 6), (std::vector<std::string>{"0", "6", "6", "6", "6", "0"}));
}

// A tile is anchored to the screen: line y takes row y mod rows and each tile byte
// covers one screen byte, wherever the box starts. Its zero bits are drawn too.
TEST_F(LioTest, TilesAreAnchoredToTheScreenAndOpaque) {
    // Row 0: plane 0 A0h (pixels 0 and 2 of each byte in colour 1); row 1: planes 1 and
    // 3 0Fh (pixels 4-7 of each byte in colour 10).
    const std::vector<uint8_t> tile = {0xA0, 0x00, 0x00, 0x00, 0x00, 0x0F, 0x00, 0x0F};
    fill_screen(15);
    EXPECT_EQ(line(5, 3, 18, 6, 0, 2, 2, 0, tile), 0);
    EXPECT_EQ(picture(4, 2, 16, 6), (std::vector<std::string>{
                                        "FFFFFFFFFFFFFFFF",
                                        "FAAA0000AAAA000F",   // line 3: row 1
                                        "F00010100000101F",   // line 4: row 0
                                        "FAAA0000AAAA000F",
                                        "F00010100000101F",
                                        "FFFFFFFFFFFFFFFF",
                                    }));
}

TEST_F(LioTest, TileRowsCountPlanesInUse) {
    // Six bytes are two rows with three planes but one row (and two bytes unused) with four.
    const std::vector<uint8_t> tile = {0xFF, 0x00, 0x00, 0x00, 0xFF, 0x00};
    line(0, 0, 7, 3, 0, 2, 2, 0, tile);
    EXPECT_EQ(picture(0, 0, 1, 4), (std::vector<std::string>{"1", "1", "1", "1"}));
    vram->palette_mode = 1;
    line(0, 0, 7, 3, 0, 2, 2, 0, tile);
    EXPECT_EQ(picture(0, 0, 1, 4), (std::vector<std::string>{"1", "2", "1", "2"}));
}

TEST_F(LioTest, BadBlocksDrawNothing) {
    EXPECT_NE(line(0, 0, 10, 10, 3, 3), 0);                  // no such kind
    EXPECT_NE(line(0, 0, 10, 10, 3, 2, 3), 0);               // no such box style
    EXPECT_NE(line(0, 0, 10, 10, 3, 2, 2, 0, {0xFF}), 0);    // tile shorter than a row
    EXPECT_NE(paint(5, 5, {}, 3), 0);
    EXPECT_TRUE(lit().empty());
}

TEST_F(LioTest, PaintFillsTheAreaInsideTheBorder) {
    line(10, 10, 20, 16, 3, 1);
    vram->set_pixel(30, 13, 6);   // outside: must stay
    EXPECT_EQ(paint(15, 13, solid_rows({5}), 3), 0);
    EXPECT_EQ(picture(9, 9, 13, 9), (std::vector<std::string>{
                                        "0000000000000",
                                        "0333333333330",
                                        "0355555555530",
                                        "0355555555530",
                                        "0355555555530",
                                        "0355555555530",
                                        "0355555555530",
                                        "0333333333330",
                                        "0000000000000",
                                    }));
    EXPECT_EQ(vram->pixel(30, 13), 6);
}

// Pixels of other colours inside the border are part of the area and are painted over.
TEST_F(LioTest, PaintCoversOtherColoursInside) {
    line(0, 0, 6, 4, 3, 1);
    line(2, 2, 4, 2, 9);
    paint(1, 1, solid_rows({4}), 3);
    EXPECT_EQ(picture(0, 0, 7, 5), (std::vector<std::string>{
                                       "3333333", "3444443", "3444443", "3444443", "3333333"}));
}

TEST_F(LioTest, PaintWithATileHoldingTheBorderColourFillsExactlyTheArea) {
    line(10, 10, 17, 15, 3, 1);
    // Even lines in the border colour 3, odd lines in 5.
    EXPECT_EQ(paint(12, 12, solid_rows({3, 5}), 3), 0);
    EXPECT_EQ(picture(9, 9, 10, 8), (std::vector<std::string>{
                                        "0000000000",
                                        "0333333330",
                                        "0355555530",   // line 11
                                        "0333333330",   // line 12
                                        "0355555530",
                                        "0333333330",
                                        "0333333330",
                                        "0000000000",
                                    }));
    EXPECT_EQ(lit().size(), 8u * 6u);
}

TEST_F(LioTest, PaintLeaksThroughAGapButNotThroughACorner) {
    const std::vector<uint8_t> tile = solid_rows({2});
    // A missing corner pixel: the area inside touches it only diagonally.
    line(100, 100, 110, 110, 3, 1);
    vram->set_pixel(100, 100, 0);
    paint(105, 105, tile, 3);
    EXPECT_EQ(vram->pixel(100, 100), 0);
    EXPECT_EQ(vram->pixel(99, 105), 0);
    EXPECT_EQ(vram->pixel(105, 105), 2);

    // A gap in an edge lets the fill out onto the whole screen.
    vram->planes = {};
    line(100, 100, 110, 110, 3, 1);
    vram->set_pixel(110, 104, 0);
    paint(105, 105, tile, 3);
    for (const auto& [x, y] : {Pixel{0, 0}, {639, 399}, {110, 104}, {99, 105}, {105, 105}})
        EXPECT_EQ(vram->pixel(x, y), 2) << x << "," << y;
    EXPECT_EQ(vram->pixel(110, 103), 3);
}

TEST_F(LioTest, PaintStartingOnTheBorderOrOffScreenDoesNothing) {
    line(10, 10, 20, 20, 3, 1);
    const auto before = vram->planes;
    EXPECT_EQ(paint(10, 15, solid_rows({5}), 3), 0);
    EXPECT_EQ(paint(-1, 15, solid_rows({5}), 3), 0);
    EXPECT_EQ(paint(15, 400, solid_rows({5}), 3), 0);
    EXPECT_EQ(test::plane_difference(vram->planes, before), "");
}

TEST_F(LioTest, PaintIsClippedAtTheScreenEdges) {
    line(630, 390, 639, 399, 3, 1);
    line(0, 0, 5, 5, 3, 1);
    paint(635, 395, solid_rows({7}), 3);
    EXPECT_EQ(vram->pixel(635, 395), 7);
    EXPECT_EQ(vram->pixel(629, 395), 0);
    EXPECT_EQ(vram->pixel(2, 2), 0);
}

// In eight-colour mode only planes 0-2 exist: the fourth plane keeps its bytes and
// colours are compared without it.
TEST_F(LioTest, ThreePlaneModeNeverTouchesTheFourthPlane) {
    vram->palette_mode = 1;
    for (int i = 0; i < pc98::PLANE_BACKING; ++i) vram->planes[3][i] = static_cast<uint8_t>(i * 7);
    const auto plane3 = vram->planes[3];
    line(0, 0, 639, 399, 15);
    line(5, 5, 100, 60, 15, 1);
    line(200, 5, 300, 60, 15, 2);
    line(200, 100, 300, 160, 15, 2, 1, 0x0F);
    line(400, 100, 500, 160, 0, 2, 2, 0, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    line(10, 300, 50, 340, 11, 1);
    // Border 11 is colour 3 here, as is every pixel of the outline just drawn.
    paint(30, 320, {0x0F, 0xF0, 0xFF}, 11);
    EXPECT_EQ(vram->pixel(30, 320), 5);   // pixel 6 of its byte: planes 0 and 2
    EXPECT_EQ(vram->pixel(10, 320), 3);
    EXPECT_EQ(vram->pixel(9, 320), 0);    // the fill stayed inside
    lio.call(0xA5, nullptr, *vram);
    EXPECT_EQ(test::byte_difference(vram->planes[3], plane3), "");
}

TEST_F(LioTest, SettingsCallsStoreWhatTheBlocksSay) {
    pc98::LioGcolor1 c1{0, 4, 2, 6, 1};
    EXPECT_EQ(lio.call(0xA3, &c1, *vram), 0);
    EXPECT_EQ(vram->palette_mode, 1);
    EXPECT_EQ(vram->planes_in_use(), 3);
    EXPECT_EQ(lio.background, 4);
    EXPECT_EQ(lio.border, 2);
    EXPECT_EQ(lio.foreground, 6);
    c1.palette_mode = 2;
    lio.call(0xA3, &c1, *vram);
    EXPECT_EQ(vram->planes_in_use(), 4);
    c1.palette_mode = 3;
    EXPECT_NE(lio.call(0xA3, &c1, *vram), 0);
    EXPECT_EQ(vram->palette_mode, 2);

    pc98::LioGcolor2 c2{9, 0x0A5C};
    EXPECT_EQ(lio.call(0xA4, &c2, *vram), 0);
    EXPECT_EQ(vram->palette[9], 0x0A5C);
    c2.index = 16;
    EXPECT_NE(lio.call(0xA4, &c2, *vram), 0);

    pc98::LioGscreen s{3, 0, 0, 0};
    EXPECT_EQ(lio.call(0xA1, &s, *vram), 0);
    EXPECT_FALSE(vram->display_on);
    s.display = 1;
    lio.call(0xA1, &s, *vram);
    EXPECT_TRUE(vram->display_on);

    lio.view_x2 = 100;
    EXPECT_EQ(lio.call(0xA0, nullptr, *vram), 0);
    EXPECT_TRUE(lio.initialised);
    EXPECT_EQ(lio.view_x2, 639);
    EXPECT_EQ(lio.view_y2, 399);
    EXPECT_EQ(lio.foreground, 7);
    EXPECT_EQ(lio.background, 0);
}

TEST_F(LioTest, ClearFillsThePlanesInUseWithTheBackground) {
    fill_screen(9);
    EXPECT_EQ(lio.call(0xA5, nullptr, *vram), 0);
    EXPECT_TRUE(lit().empty());
    pc98::LioGcolor1 c1{0, 2, 0, 7, 2};
    lio.call(0xA3, &c1, *vram);
    lio.call(0xA5, nullptr, *vram);
    EXPECT_EQ(vram->pixel(0, 0), 2);
    EXPECT_EQ(vram->pixel(639, 399), 2);
}

// Through the vectors as the program installs them from the ROM's entry table.
class LioCallTest : public test::MachineFixture {};

TEST_F(LioCallTest, CallsRunTheFunctionTheVectorPointsAt) {
    LioGline g{};
    g.x1 = 3;
    g.y1 = 4;
    g.x2 = 3;
    g.y2 = 4;
    g.colour = 6;
    machine.vram.palette_mode = 2;
    pc98::set_vector(0xA7, pc98::Vector{});
    EXPECT_NE(pc98::lio_call(0xA7, &g), 0);   // nothing at the vector
    EXPECT_EQ(machine.vram.pixel(3, 4), 0);

    const uint8_t* rom = pc98::segment(0xF990);
    ASSERT_EQ(rom, pc98::lio_rom_image());
    for (int k = 0; k < 16; ++k) {
        pc98::Vector v;
        v.segment = 0xF990;
        v.offset = static_cast<uint16_t>(rom[0x0006 + 4 * k] | rom[0x0007 + 4 * k] << 8);
        pc98::set_vector(static_cast<uint8_t>(0xA0 + k), v);
    }
    EXPECT_EQ(pc98::lio_call(0xA7, &g), 0);
    EXPECT_EQ(machine.vram.pixel(3, 4), 6);

    // A ROM entry of another function runs that function.
    pc98::Vector gcls = pc98::get_vector(0xA5);
    pc98::set_vector(0xA7, gcls);
    EXPECT_EQ(pc98::lio_call(0xA7, &g), 0);
    EXPECT_EQ(machine.vram.pixel(3, 4), 0);
}

}  // namespace
