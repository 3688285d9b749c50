/*
 * Gathers a pixel's colour index from one bit in each plane in use, spreads it back the same way,
 * and turns palette entries into host colours; points off the screen read as 0 and are not
 * written.
 */
#include "pc98/vram.h"

namespace pc98 {

namespace {

bool on_screen(int x, int y) { return x >= 0 && x < SCREEN_W && y >= 0 && y < SCREEN_H; }

// A 4-bit level as the 8-bit level the screen shows.
uint32_t level8(uint16_t colour, int shift) { return ((colour >> shift) & 0x0F) * 17u; }

}  // namespace

uint8_t Vram::pixel(int x, int y) const {
    if (!on_screen(x, y)) return 0;
    // Pixel (10, 2) is bit 5 of byte 161.
    const int offset = y * 80 + x / 8;
    const int bit = 7 - (x & 7);
    uint8_t colour = 0;
    for (int p = 0; p < planes_in_use(); ++p)
        colour |= static_cast<uint8_t>(((planes[p][offset] >> bit) & 1) << p);
    return colour;
}

void Vram::set_pixel(int x, int y, uint8_t colour) {
    if (!on_screen(x, y)) return;
    const int offset = y * 80 + x / 8;
    const auto mask = static_cast<uint8_t>(0x80 >> (x & 7));
    for (int p = 0; p < planes_in_use(); ++p) {
        if (colour & (1 << p))
            planes[p][offset] |= mask;
        else
            planes[p][offset] &= static_cast<uint8_t>(~mask);
    }
}

uint32_t Vram::rgb(uint8_t index) const {
    const uint16_t c = palette[index & 0x0F];
    // Entry 0x0F80 has green 15, red 8 and blue 0, giving 0x88FF00.
    return (level8(c, 4) << 16) | (level8(c, 8) << 8) | level8(c, 0);
}

}  // namespace pc98
