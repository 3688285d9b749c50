// Helpers shared by the display tests: reading pixels straight from the four planes,
// painting a known background, and the display layer started as the start-up starts it
// (planes, ROM font, graphics screen, root window), with nothing of the layers above.
#pragma once

#include <cstdint>
#include <cstring>

#include "display/display.h"
#include "support/machine_test.h"

namespace test {

// Colour index of a pixel over all four planes, whatever the palette mode.
inline uint8_t plane_pixel(const pc98::Machine& m, int x, int y) {
    const int offset = y * 80 + x / 8;
    const int bit = 7 - (x & 7);
    uint8_t colour = 0;
    for (int p = 0; p < 4; ++p)
        colour |= uint8_t(((m.vram.planes[p][offset] >> bit) & 1) << p);
    return colour;
}

// Fills the shown part of every plane with a byte pattern per plane.
inline void fill_planes(pc98::Machine& m, uint8_t p0, uint8_t p1, uint8_t p2, uint8_t p3) {
    const uint8_t bytes[4] = {p0, p1, p2, p3};
    for (int p = 0; p < 4; ++p) std::memset(m.vram.planes[p].data(), bytes[p], 32000);
}

// Fills every pixel with one colour over all four planes.
inline void fill_colour(pc98::Machine& m, uint8_t colour) {
    fill_planes(m, (colour & 1) ? 0xFF : 0, (colour & 2) ? 0xFF : 0, (colour & 4) ? 0xFF : 0,
                (colour & 8) ? 0xFF : 0);
}

// The display layer's part of the start-up, with the program entry's cell size.
inline void start_display_layer(int16_t planes) {
    set_planes(planes);
    load_font(nullptr);
    graphics_start();
    set_root_window(8, 16);
}

// A started display (4 planes unless asked otherwise) over a screen of one colour.
class DisplayTest : public MachineFixture {
protected:
    explicit DisplayTest(const pc98::MachineConfig& config = test_config())
        : MachineFixture(config) {
        display_reset();
    }

    void start(int16_t planes = 4, uint8_t background = 9) {
        start_display_layer(planes);
        fill_colour(machine, background);
    }

    // A plain window record for text output, as window_create would leave it.
    static Window make_window(int16_t x, int16_t y, int16_t cell_w, int16_t cell_h,
                              int16_t title_h, int16_t fg, int16_t bg) {
        Window w;
        w.x = x;
        w.y = y;
        w.cell_w = cell_w;
        w.cell_h = cell_h;
        w.title_h = title_h;
        w.fg = fg;
        w.bg = bg;
        return w;
    }
};

}  // namespace test
