// Every call of the display layer into the graphics BIOS (LIO): its vectors and GINIT,
// the screen mode, the colour modes and the palette, clearing the screen, and the
// GLINE and GPAINT2 drawing calls. Each call fills its parameter block at the start of
// lio_area and passes the area itself; the result is the LIO status byte (0: done).
#include <cstring>

#include "display/display.h"
#include "pc98/lio.h"

namespace {

// A field of the LIO parameter block at the start of lio_area.
template <typename T>
void lio_put(size_t offset, T value) {
    std::memcpy(lio_area + offset, &value, sizeof value);
}

// What INT C5h points at while the program runs: a bare return from interrupt.
void lio_iret() {}

}  // namespace

void lio_init() {
    // The parameter blocks go to the LIO as a pointer to lio_area itself; in this flat
    // memory model the normalised far address of the area is that same pointer.
    const uint8_t* rom = pc98::segment(pc98::LIO_ROM_SEGMENT);
    for (int k = 0; k < 16; ++k) {
        uint16_t entry = uint16_t(rom[6 + 4 * k] | (rom[7 + 4 * k] << 8));
        pc98::set_vector(uint8_t(0xA0 + k), pc98::Vector{pc98::LIO_ROM_SEGMENT, entry, nullptr});
    }
    pc98::set_vector(0xC5, pc98::Vector{0, 0, &lio_iret});
    pc98::lio_call(0xA0, lio_area);
}

uint8_t lio_screen(uint8_t mode, uint8_t sw, uint8_t active, uint8_t display) {
    lio_put(offsetof(pc98::LioGscreen, mode), mode);
    lio_put(offsetof(pc98::LioGscreen, sw), sw);
    lio_put(offsetof(pc98::LioGscreen, active), active);
    lio_put(offsetof(pc98::LioGscreen, display), display);
    uint8_t status = pc98::lio_call(0xA1, lio_area);
    pc98::port_out(0x68, 0x08);
    return status;
}

uint8_t lio_color1(uint8_t background, uint8_t border, uint8_t foreground,
                   uint8_t palette_mode) {
    lio_put(offsetof(pc98::LioGcolor1, background), background);
    lio_put(offsetof(pc98::LioGcolor1, border), border);
    lio_put(offsetof(pc98::LioGcolor1, foreground), foreground);
    lio_put(offsetof(pc98::LioGcolor1, palette_mode), palette_mode);
    return pc98::lio_call(0xA3, lio_area);
}

uint8_t lio_color2(uint8_t index, uint16_t colour) {
    lio_put(offsetof(pc98::LioGcolor2, index), index);
    lio_put(offsetof(pc98::LioGcolor2, colour), colour);
    return pc98::lio_call(0xA4, lio_area);
}

void graphics_start() {
    lio_init();
    lio_screen(3, 0, 0, 1);
    if (plane_count == 4) {
        lio_color1(0, 0, 7, 2);
        set_palette_16();
    } else {
        lio_color1(0, 0, 7, 1);
        set_palette_8();
    }
    clear_graphics();
}

void set_palette_16() {
    for (int i = 0; i < 16; ++i) {
        uint16_t level = i < 8 ? 0x0F : 0x0A;
        uint16_t colour = uint16_t(((i & 1) ? level : 0) + ((i & 2) ? level * 0x10 : 0) +
                                   ((i & 4) ? level * 0x100 : 0));
        lio_color2(uint8_t(i), colour);
    }
    lio_color2(8, 0x777);
}

void set_palette_8() {
    for (int i = 0; i < 16; ++i) {
        uint16_t colour = uint16_t(((i & 1) ? 0x00F : 0) + ((i & 2) ? 0x0F0 : 0) +
                                   ((i & 4) ? 0xF00 : 0));
        lio_color2(uint8_t(i), colour);
    }
}

void clear_graphics() {
    if (plane_count == 4) std::memset(pc98::segment(0xE000), 0, 32000);
    pc98::lio_call(0xA5, lio_area);
}

uint8_t lio_line(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour,
                 uint8_t kind, uint8_t style, uint16_t pattern, uint8_t tile_len,
                 const uint8_t* tile) {
    using pc98::LioGline;
    lio_put(offsetof(LioGline, x1), x1);
    lio_put(offsetof(LioGline, y1), y1);
    lio_put(offsetof(LioGline, x2), x2);
    lio_put(offsetof(LioGline, y2), y2);
    lio_put(offsetof(LioGline, colour), colour);
    lio_put(offsetof(LioGline, kind), kind);
    lio_put(offsetof(LioGline, style), style);
    if (style != 0) {
        lio_put(offsetof(LioGline, pattern), pattern);
        lio_put(offsetof(LioGline, tile_len), tile_len);
        lio_put(offsetof(LioGline, tile), tile);
    }
    return pc98::lio_call(0xA7, lio_area);
}

uint8_t lio_paint_tile(int16_t x, int16_t y, uint8_t tile_len, const uint8_t* tile,
                       uint8_t border) {
    using pc98::LioGpaint2;
    lio_put(offsetof(LioGpaint2, x), x);
    lio_put(offsetof(LioGpaint2, y), y);
    lio_put(offsetof(LioGpaint2, tile_len), tile_len);
    lio_put(offsetof(LioGpaint2, tile), tile);
    lio_put(offsetof(LioGpaint2, border), border);
    lio_put(offsetof(LioGpaint2, work_start), uint16_t(0x12F8));
    lio_put(offsetof(LioGpaint2, work_end), uint16_t(0x1200));
    return pc98::lio_call(0xAA, lio_area);
}
