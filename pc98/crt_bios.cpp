#include "pc98/crt_bios.h"

#include <cstring>

#include "pc98/font/font_rom.h"
#include "pc98/machine.h"

namespace pc98 {

namespace {

constexpr uint16_t ANK_BASE = 0x8000;   // 8000h + c: the 8x16 glyph of byte c

bool is_user_char(uint16_t code) {
    const int row = code >> 8, cell = code & 0xFF;
    return (row == 0x76 || row == 0x77) && cell >= 0x21 && cell <= 0x7E;
}

bool is_jis_cell(int byte) { return byte >= 0x21 && byte <= 0x7E; }

void put_narrow(uint8_t* buffer, const uint8_t* rows16) {
    buffer[0] = 0x02;
    buffer[1] = 0x01;
    if (rows16)
        std::memcpy(buffer + 2, rows16, 16);
    else
        std::memset(buffer + 2, 0, 16);
}

void put_wide_blank(uint8_t* buffer) {
    buffer[0] = 0x02;
    buffer[1] = 0x02;
    std::memset(buffer + 2, 0, 32);
}

}  // namespace

void CrtBios::read_font(const FontRom& rom, uint16_t code, uint8_t* buffer) const {
    if ((code & 0xFF00) == ANK_BASE) {
        put_narrow(buffer, rom.ank(static_cast<uint8_t>(code & 0xFF)));
        return;
    }
    if (is_user_char(code)) {
        if (const auto found = user_chars.find(code); found != user_chars.end())
            std::memcpy(buffer, found->second.data(), found->second.size());
        else
            put_wide_blank(buffer);
        return;
    }
    const int row = code >> 8, cell = code & 0xFF;
    if (!is_jis_cell(row) || !is_jis_cell(cell)) {
        put_wide_blank(buffer);
        return;
    }
    // JIS rows 09h-0Bh hold half-width characters, 8x16 as on the real machine: row
    // 09h the ASCII set (cell c is byte c), row 0Ah the katakana half (cell c is byte
    // 80h + c); row 0Bh has no glyphs in the fonts used here.
    switch (row) {
    case 0x29:
        put_narrow(buffer, rom.ank(static_cast<uint8_t>(cell)));
        return;
    case 0x2A:
        put_narrow(buffer, rom.ank(static_cast<uint8_t>(0x80 + cell)));
        return;
    case 0x2B:
        put_narrow(buffer, nullptr);
        return;
    default:
        buffer[0] = 0x02;
        buffer[1] = 0x02;
        if (!rom.kanji(code, buffer + 2)) std::memset(buffer + 2, 0, 32);
    }
}

void CrtBios::define_char(uint16_t code, const uint8_t* buffer) {
    if (!is_user_char(code)) return;
    // User characters are 16x16 whatever the size bytes say.
    auto& pattern = user_chars[code];
    pattern[0] = 0x02;
    pattern[1] = 0x02;
    std::memcpy(pattern.data() + 2, buffer + 2, 32);
}

// INT 18h AH=11h
void crt_cursor_show() {
    Machine& m = machine();
    m.enter();
    m.crt.cursor_shown = true;
}

// INT 18h AH=12h
void crt_cursor_hide() {
    Machine& m = machine();
    m.enter();
    m.crt.cursor_shown = false;
}

// INT 18h AH=14h
void crt_read_font(uint16_t code, uint8_t* buffer) {
    Machine& m = machine();
    m.enter();
    m.crt.read_font(*m.fonts, code, buffer);
}

// INT 18h AH=1Ah
void crt_define_char(uint16_t code, const uint8_t* buf) {
    Machine& m = machine();
    m.enter();
    m.crt.define_char(code, buf);
}

// INT 18h AH=1Bh
void crt_kcg_mode(uint8_t mode) {
    Machine& m = machine();
    m.enter();
    m.crt.kcg_mode = mode;
}

}  // namespace pc98
