#include "pc98/frame.h"

#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "pc98/machine.h"
#include "support/machine_test.h"

namespace {

constexpr uint32_t WHITE = 0xFFFFFF, BLACK = 0x000000;

class FrameTest : public test::MachineFixture {
protected:
    FrameTest() {
        machine.vram.palette_mode = 2;
        machine.vram.display_on = true;
        machine.vram.planes = {};
        machine.console.text.cells.fill(0);
        machine.console.text.function_row = false;
        machine.mouse.shown = false;
        for (int i = 0; i < 16; ++i) machine.vram.palette[i] = static_cast<uint16_t>(i * 0x111);
    }
    const std::vector<uint32_t>& render(bool with_pointer = false) {
        frame.assign(640 * 400, 0xDEADBEEF);
        pc98::render_frame(machine, frame.data(), with_pointer);
        return frame;
    }
    uint32_t at(int x, int y) const { return frame[y * 640 + x]; }
    void put_text(int col, int row, const char* bytes) {
        std::memcpy(machine.console.text.cells.data() + row * 80 + col, bytes, std::strlen(bytes));
    }
    // Noise in every plane byte and palette entry, narrow and wide text with the
    // function-key row, and the pointer shown.
    void fill_busy_screen(uint32_t seed) {
        std::mt19937 random(seed);
        for (auto& plane : machine.vram.planes)
            for (int i = 0; i < pc98::PLANE_BYTES; ++i) plane[i] = static_cast<uint8_t>(random());
        for (auto& entry : machine.vram.palette) entry = static_cast<uint16_t>(random() & 0xFFF);
        put_text(0, 0, "A:\\>zkedit");
        put_text(40, 12, "\x88\x9F\x82\xA0 x");
        put_text(70, 23, "\x88\x9F");
        machine.console.key_strings.fill('k');
        machine.console.text.function_row = true;
        machine.mouse.shown = true;
        machine.mouse.x = 630;
        machine.mouse.y = 190;
    }

    std::vector<uint32_t> frame;
};

TEST_F(FrameTest, GraphicsShowThroughThePalette) {
    auto& v = machine.vram;
    v.palette[0] = 0x000;
    v.palette[5] = 0x0A3;   // green 0, red A, blue 3
    v.palette[12] = 0xF00;
    v.palette[15] = 0x777;
    v.set_pixel(0, 0, 5);
    v.set_pixel(7, 0, 12);
    v.set_pixel(8, 0, 15);
    v.set_pixel(639, 399, 5);
    render();
    EXPECT_EQ(at(0, 0), 0xAA0033u);
    EXPECT_EQ(at(7, 0), 0x00FF00u);
    EXPECT_EQ(at(8, 0), 0x777777u);
    EXPECT_EQ(at(1, 0), 0x000000u);
    EXPECT_EQ(at(639, 399), 0xAA0033u);
    EXPECT_EQ(at(638, 399), 0x000000u);
}

TEST_F(FrameTest, EveryPixelMatchesThePaletteOfItsColour) {
    auto& v = machine.vram;
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 640; ++x) v.set_pixel(x, y, static_cast<uint8_t>((x * 7 + y * 3) & 15));
    for (const uint8_t mode : {2, 1}) {
        v.palette_mode = mode;
        render();
        for (int y = 0; y < 400; ++y)
            for (int x = 0; x < 640; ++x)
                ASSERT_EQ(at(x, y), v.rgb(v.pixel(x, y))) << "mode " << int(mode) << " at " << x << "," << y;
    }
}

TEST_F(FrameTest, EightColourModeHidesTheFourthPlane) {
    auto& v = machine.vram;
    v.palette[3] = 0x00F;
    v.palette[11] = 0xFFF;
    v.set_pixel(10, 10, 11);
    render();
    EXPECT_EQ(at(10, 10), 0xFFFFFFu);
    v.palette_mode = 1;
    render();
    EXPECT_EQ(at(10, 10), 0x0000FFu);
}

TEST_F(FrameTest, GraphicsOffShowsBlack) {
    machine.vram.set_pixel(3, 3, 15);
    machine.vram.display_on = false;
    put_text(0, 0, "A");
    render();
    EXPECT_EQ(at(3, 3), BLACK);
    EXPECT_EQ(at(0, 10), WHITE);   // the text layer still shows ('A' row 10 is 82h)
}

// Glyph pixels of the text layer are white over the graphics; the rest shows through.
TEST_F(FrameTest, TextLayerOverlaysTheGraphics) {
    auto& v = machine.vram;
    v.palette[4] = 0x0F0;   // red
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 640; ++x) v.set_pixel(x, y, 4);
    put_text(2, 1, "A");
    put_text(10, 3, "\x88\x9F");   // Shift-JIS 889Fh: JIS 3021h
    render();
    const uint8_t* a = machine.fonts->ank('A');
    for (int r = 0; r < 16; ++r)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(at(16 + x, 16 + r), (a[r] & (0x80 >> x)) ? WHITE : 0xFF0000u) << x << "," << r;
    uint8_t kanji[32];
    ASSERT_TRUE(machine.fonts->kanji(0x3021, kanji));
    for (int r = 0; r < 16; ++r)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(at(80 + x, 48 + r), (kanji[2 * r + x / 8] & (0x80 >> (x & 7))) ? WHITE : 0xFF0000u)
                << x << "," << r;
    // Nothing is drawn where no text is.
    EXPECT_EQ(at(0, 0), 0xFF0000u);
    EXPECT_EQ(at(639, 399), 0xFF0000u);
}

TEST_F(FrameTest, FunctionRowShowsTheKeyLabelsOnTheLastLine) {
    auto& keys = machine.console.key_strings;
    keys.fill(0);
    std::memcpy(keys.data() + 16 * 0, "AAAAAA", 6);   // F1
    put_text(0, 24, "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA");
    const int y = 24 * 16 + 10;   // 'A' row 10 is 82h: pixels 0 and 6 set
    machine.console.text.function_row = false;
    render();
    EXPECT_EQ(at(0, y), WHITE);
    EXPECT_EQ(at(1, y), BLACK);

    machine.console.text.function_row = true;
    render();
    EXPECT_EQ(at(0, y), BLACK);   // the text of line 25 is replaced by the row
    // F1's field starts at column 4: reverse video, so glyph pixels are black on white.
    EXPECT_EQ(at(32, y), BLACK);
    EXPECT_EQ(at(33, y), WHITE);
    EXPECT_EQ(at(38, y), BLACK);
    // F2's field is blank: white all over.
    EXPECT_EQ(at(88, y), WHITE);
    EXPECT_EQ(at(94, y), WHITE);
}

TEST_F(FrameTest, PointerOnlyWhenAskedForAndShown) {
    machine.mouse.x = 100;
    machine.mouse.y = 50;
    struct Case {
        bool with_pointer, shown, drawn;
    };
    for (const Case& c : {Case{true, true, true}, Case{false, true, false}, Case{true, false, false}}) {
        machine.mouse.shown = c.shown;
        render(c.with_pointer);
        EXPECT_EQ(at(100, 50) == BLACK && at(101, 52) == WHITE, c.drawn)
            << c.with_pointer << c.shown;
        if (!c.drawn) {
            EXPECT_EQ(at(101, 52), BLACK);
        }
    }
    // At the corner it is clipped to the screen.
    machine.vram.palette[0] = 0x555;
    machine.mouse.shown = true;
    machine.mouse.x = 639;
    machine.mouse.y = 399;
    render(true);
    EXPECT_EQ(at(639, 399), BLACK);
    EXPECT_EQ(at(638, 399), 0x555555u);
}

// The AVX2 kernel and the plain C++ reference make the same frame, in both colour modes.
TEST_F(FrameTest, VectorAndPortableConversionsAgree) {
    if (!pc98::vector_conversion_available()) GTEST_SKIP() << "no AVX2 on this processor";
    fill_busy_screen(17);
    std::vector<uint32_t> vector(640 * 400), portable(640 * 400, 1);
    for (const uint8_t mode : {2, 0}) {
        machine.vram.palette_mode = mode;
        pc98::render_rows(machine, 0, 400, vector.data(), true, pc98::Conversion::fastest);
        pc98::render_rows(machine, 0, 400, portable.data(), true, pc98::Conversion::portable);
        for (size_t i = 0; i < vector.size(); ++i)
            ASSERT_EQ(vector[i], portable[i]) << "mode " << int(mode) << " at " << i % 640 << "," << i / 640;
    }
}

// A band of rows is exactly those rows of the whole frame: graphics, a glyph or the
// pointer cut at the band's edge, the function-key row.
TEST_F(FrameTest, ABandIsThoseRowsOfTheWholeFrame) {
    fill_busy_screen(5);
    render(true);
    struct Band {
        int top, bottom;
    };
    for (const Band b : {Band{0, 1}, Band{7, 9}, Band{195, 200}, Band{199, 230}, Band{383, 400},
                         Band{390, 400}, Band{0, 400}, Band{100, 100}}) {
        for (const auto conversion : {pc98::Conversion::fastest, pc98::Conversion::portable}) {
            std::vector<uint32_t> band(size_t(b.bottom - b.top) * 640 + 1, 0xDEADBEEF);
            pc98::render_rows(machine, b.top, b.bottom, band.data(), true, conversion);
            EXPECT_TRUE(std::equal(band.begin(), band.end() - 1, frame.begin() + b.top * 640))
                << b.top << ".." << b.bottom;
            EXPECT_EQ(band.back(), 0xDEADBEEFu) << "written past the band " << b.top << ".." << b.bottom;
        }
    }
}

}  // namespace
