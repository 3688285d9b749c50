// Graphics memory and palette of the PC-98: four planes of 640x400 pixels, one bit per
// pixel, 80 bytes a line (bit 7 leftmost), at segments A800h, B000h, B800h and E000h.
// Each plane is backed by 64 KB so that any 16-bit offset stays inside it; only the
// first 32000 bytes are shown. The palette has 16 entries of 4-bit blue (bits 0-3), red
// (bits 4-7) and green (bits 8-11).
#pragma once

#include <array>
#include <cstdint>

namespace pc98 {

constexpr int SCREEN_W = 640;
constexpr int SCREEN_H = 400;
constexpr int PLANE_BYTES = 32000;   // shown part of a plane
constexpr int PLANE_BACKING = 65536; // what a segment can address

struct Vram {
    std::array<std::array<uint8_t, PLANE_BACKING>, 4> planes = {};
    std::array<uint16_t, 16> palette = {};
    // GCOLOR1 palette mode: 0 and 1 eight colours over planes 0-2, 2 sixteen colours
    // over four planes.
    uint8_t palette_mode = 0;
    bool display_on = true;

    int planes_in_use() const { return palette_mode == 2 ? 4 : 3; }
    // Colour index of a pixel as the display shows it (planes beyond the mode ignored).
    uint8_t pixel(int x, int y) const;
    void set_pixel(int x, int y, uint8_t colour);  // writes the planes in use only
    // 0x00RRGGBB of a palette entry, a 4-bit level L shown as L * 17.
    uint32_t rgb(uint8_t index) const;
};

}  // namespace pc98
