// The CRT BIOS, INT 18h: text cursor shown (11h) or hidden (12h), font patterns (14h),
// user-defined characters (1Ah, codes 7621h-767Eh and 7721h-777Eh) and the KCG access
// mode (1Bh). Patterns come from the font ROM.
#pragma once

#include <array>
#include <cstdint>
#include <map>

namespace pc98 {

class FontRom;

struct CrtBios {
    bool cursor_shown = true;
    uint8_t kcg_mode = 0;
    std::map<uint16_t, std::array<uint8_t, 34>> user_chars;  // size bytes + 32 rows

    // AH=14h: two size bytes (height/8, width/8) and the rows, left byte first.
    void read_font(const FontRom& rom, uint16_t code, uint8_t* buffer) const;
    // AH=1Ah; codes outside the user ranges are ignored.
    void define_char(uint16_t code, const uint8_t* buffer);
};

}  // namespace pc98
