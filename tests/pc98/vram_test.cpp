/*
 * Checks how a four-bit colour is spread over the bit planes and how palette entries become RGB.
 * Bit n of a colour goes to plane n, and palette_mode decides whether the fourth plane takes part.
 * Each test makes its own Vram and needs no machine.
 */
#include "pc98/vram.h"

#include <memory>

#include <gtest/gtest.h>

namespace {

using pc98::Vram;

TEST(Vram, PixelBitsFollowTheLinearLayout) {
    auto v = std::make_unique<Vram>();
    v->palette_mode = 2;
    v->set_pixel(9, 2, 0b1010);   // line 2 at byte 160, x 9 is bit 6 of byte 1
    EXPECT_EQ(v->planes[0][161], 0x00);
    EXPECT_EQ(v->planes[1][161], 0x40);
    EXPECT_EQ(v->planes[2][161], 0x00);
    EXPECT_EQ(v->planes[3][161], 0x40);
    EXPECT_EQ(v->pixel(9, 2), 0b1010);
    EXPECT_EQ(v->pixel(8, 2), 0);
    // The opposite colour shows that drawing clears plane bits as well as setting them.
    v->set_pixel(9, 2, 0b0101);
    EXPECT_EQ(v->planes[1][161], 0x00);
    EXPECT_EQ(v->planes[0][161], 0x40);
    EXPECT_EQ(v->pixel(9, 2), 0b0101);
}

TEST(Vram, ThreePlaneModeLeavesTheFourthPlaneAlone) {
    auto v = std::make_unique<Vram>();
    v->palette_mode = 1;
    v->planes[3][0] = 0xFF;
    v->set_pixel(0, 0, 15);
    EXPECT_EQ(v->planes[3][0], 0xFF);
    EXPECT_EQ(v->planes[0][0], 0x80);
    EXPECT_EQ(v->pixel(0, 0), 7);   // the fourth plane is not shown in 8-colour mode
    // Colour 8 has only the fourth plane's bit, so in this mode it draws as 0.
    v->set_pixel(1, 0, 8);
    EXPECT_EQ(v->planes[3][0], 0xFF);
    EXPECT_EQ(v->pixel(1, 0), 0);
}

TEST(Vram, OffScreenPixelsAreIgnored) {
    auto v = std::make_unique<Vram>();
    v->palette_mode = 2;
    for (const auto& [x, y] : {std::pair{-1, 0}, {640, 0}, {0, -1}, {0, 400}}) {
        v->set_pixel(x, y, 15);
        EXPECT_EQ(v->pixel(x, y), 0);
    }
    for (const auto& plane : v->planes)
        for (int i = 0; i < pc98::PLANE_BACKING; ++i) ASSERT_EQ(plane[i], 0) << i;
}

TEST(Vram, PaletteLevelsAreShownTimesSeventeen) {
    auto v = std::make_unique<Vram>();
    struct Case {
        uint16_t entry;
        uint32_t rgb;
    };
    // The digits of an entry are green, red, blue: 0x0A5 has red 10 and blue 5, and 10 * 17 is
    // 0xAA.
    const Case cases[] = {
        {0x000, 0x000000}, {0x00F, 0x0000FF}, {0x0F0, 0xFF0000}, {0xF00, 0x00FF00},
        {0x777, 0x777777}, {0x0A5, 0xAA0055}, {0xFFF, 0xFFFFFF},
    };
    for (const Case& c : cases) {
        v->palette[6] = c.entry;
        EXPECT_EQ(v->rgb(6), c.rgb) << std::hex << c.entry;
    }
}

}  // namespace
