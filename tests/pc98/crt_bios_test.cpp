/*
 * Tests the CRT BIOS font services: reading the pattern of a character code, defining user
 * characters, and the calls that switch the cursor and kcg_mode. A pattern is two size bytes,
 * height and width in units of 8 pixels, followed by its rows. The first tests work on a CrtBios
 * of their own and compare with the font ROM or with the pattern just defined. The last one goes
 * through the free functions and checks that they reach the fixture's machine.
 */
#include "pc98/crt_bios.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "pc98/font/font_rom.h"
#include "pc98/machine.h"
#include "support/machine_test.h"

namespace {

using pc98::CrtBios;
using pc98::FontRom;
using Buffer = std::array<uint8_t, 40>;

// Fills the buffer before a read, so a byte that still has this value was not written.
constexpr uint8_t UNTOUCHED = 0xEE;

Buffer read(const CrtBios& crt, uint16_t code) {
    Buffer b;
    b.fill(UNTOUCHED);
    // The largest pattern is 2 + 32 bytes, which leaves at least 6 filler bytes in the buffer to
    // reveal a write past the end.
    crt.read_font(*FontRom::load(), code, b.data());
    return b;
}

std::vector<uint8_t> kanji_rows(uint16_t jis) {
    // 16 rows of two bytes each. The check also fails if the font has no glyph for the code, so a
    // blank result cannot pass for a real pattern.
    std::vector<uint8_t> rows(32, 0);
    EXPECT_TRUE(FontRom::load()->kanji(jis, rows.data()));
    return rows;
}

std::vector<uint8_t> ank_rows(uint8_t c) {
    const uint8_t* rows = FontRom::load()->ank(c);
    return {rows, rows + 16};
}

// Each class of code gives its size bytes and exactly that many rows after them.
TEST(CrtBios, FontPatternSizesByClassOfCode) {
    struct Case {
        const char* name;
        uint16_t code;
        uint8_t height8, width8;
        std::vector<uint8_t> rows;   // empty: blank
    };
    // The high byte picks the class. 0x80 takes the low byte as the ANK code; JIS row 09h (0x29)
    // does the same, while row 0Ah adds 0x80, so 0x2A31 reads glyph 0xB1. Codes without a glyph
    // still report a size and give blank rows.
    const Case cases[] = {
        {"ANK letter", 0x8041, 2, 1, ank_rows('A')},
        {"ANK katakana", 0x80B1, 2, 1, ank_rows(0xB1)},
        {"ANK control glyph", 0x8001, 2, 1, ank_rows(0x01)},
        {"kanji", 0x306C, 2, 2, kanji_rows(0x306C)},
        {"hiragana", 0x2422, 2, 2, kanji_rows(0x2422)},
        {"JIS row 09h: ASCII", 0x2941, 2, 1, ank_rows('A')},
        {"JIS row 0Ah: katakana", 0x2A31, 2, 1, ank_rows(0xB1)},
        {"JIS row 0Bh", 0x2B21, 2, 1, {}},
        {"JIS row without glyphs", 0x2D21, 2, 2, {}},
        {"user character not defined", 0x7621, 2, 2, {}},
        {"not a JIS code", 0x0041, 2, 2, {}},
        {"beyond the JIS rows", 0x7F21, 2, 2, {}},
    };
    CrtBios crt;
    for (const Case& c : cases) {
        const Buffer b = read(crt, c.code);
        EXPECT_EQ(b[0], c.height8) << c.name;
        EXPECT_EQ(b[1], c.width8) << c.name;
        // 16 rows of one or two bytes, so 16 or 32 bytes follow the sizes.
        const size_t n = 16u * c.width8;
        std::vector<uint8_t> expected = c.rows.empty() ? std::vector<uint8_t>(n, 0) : c.rows;
        EXPECT_EQ(std::vector<uint8_t>(b.begin() + 2, b.begin() + 2 + n), expected) << c.name;
        EXPECT_TRUE(std::all_of(b.begin() + 2 + n, b.end(), [](uint8_t x) { return x == UNTOUCHED; }))
            << c.name << ": written past the pattern";
        if (!c.rows.empty()) {
            // Guards against a font of zeros, with which the comparison above would hold for any
            // glyph.
            EXPECT_TRUE(std::any_of(expected.begin(), expected.end(), [](uint8_t x) { return x != 0; }))
                << c.name;
        }
    }
}

TEST(CrtBios, UserCharactersReadBackAsDefined) {
    CrtBios crt;
    uint8_t pattern[34] = {0x02, 0x02};
    for (int i = 2; i < 34; ++i) pattern[i] = static_cast<uint8_t>(i * 5 + 1);
    // The first and last cells of the two user rows, 0x7621..0x767E and 0x7721..0x777E, and one in
    // between.
    for (const uint16_t code : {0x7621, 0x765D, 0x767E, 0x7721, 0x777E}) {
        crt.define_char(code, pattern);
        const Buffer b = read(crt, code);
        EXPECT_EQ(0, std::memcmp(b.data(), pattern, 34)) << std::hex << code;
        EXPECT_EQ(b[34], UNTOUCHED);
    }
    // A second definition replaces the first; other user characters keep theirs.
    uint8_t other[34] = {0x02, 0x02, 0xFF};
    crt.define_char(0x765D, other);
    EXPECT_EQ(read(crt, 0x765D)[2], 0xFF);
    EXPECT_EQ(read(crt, 0x765D)[3], 0x00);
    // 0x767E was defined in the loop and must still hold the first pattern's byte, 2 * 5 + 1 = 11.
    EXPECT_EQ(read(crt, 0x767E)[2], pattern[2]);
}

TEST(CrtBios, CodesOutsideTheUserRangesCannotBeRedefined) {
    CrtBios crt;
    uint8_t pattern[34] = {0x02, 0x02};
    std::fill(pattern + 2, pattern + 34, 0xFF);
    // The codes next to the user rows on each side, together with a kanji and an ANK code. The
    // solid pattern would show in the read if one of them were taken.
    for (const uint16_t code : {0x3021, 0x7620, 0x767F, 0x7821, 0x8041, 0x7521}) {
        const Buffer before = read(crt, code);
        crt.define_char(code, pattern);
        EXPECT_EQ(read(crt, code), before) << std::hex << code;
    }
    EXPECT_TRUE(crt.user_chars.empty());
}

class CrtServiceTest : public test::MachineFixture {};

TEST_F(CrtServiceTest, ServicesActOnTheMachinesCrtBios) {
    uint8_t pattern[34] = {0x02, 0x02, 0x3F, 0xFC};
    pc98::crt_define_char(0x765D, pattern);
    uint8_t back[34] = {};
    pc98::crt_read_font(0x765D, back);
    EXPECT_EQ(0, std::memcmp(back, pattern, 34));
    // An ANK pattern fills only 2 + 16 bytes of back, so the comparison stops after 16 rows.
    pc98::crt_read_font(0x8041, back);
    EXPECT_EQ(back[1], 0x01);
    EXPECT_EQ(0, std::memcmp(back + 2, machine.fonts->ank('A'), 16));

    pc98::crt_cursor_hide();
    EXPECT_FALSE(machine.crt.cursor_shown);
    pc98::crt_cursor_show();
    EXPECT_TRUE(machine.crt.cursor_shown);
    pc98::crt_kcg_mode(1);
    EXPECT_EQ(machine.crt.kcg_mode, 1);
    pc98::crt_kcg_mode(0);
    EXPECT_EQ(machine.crt.kcg_mode, 0);
}

}  // namespace
