// The LIO graphics BIOS in ROM (segment F990h, vectors A0h-AFh): GINIT (A0h), GSCREEN
// (A1h), GCOLOR1 (A3h), GCOLOR2 (A4h), GCLS (A5h), GLINE (A7h) and GPAINT2 (AAh),
// drawing straight into the planes. Parameter blocks keep the fields and order of the
// real BIOS; a far address in a block is a pointer.
#pragma once

#include <cstdint>

namespace pc98 {

struct Vram;

#pragma pack(push, 1)
struct LioGscreen {    // A1h
    uint8_t mode;      // 3: 640x400 colour
    uint8_t sw;
    uint8_t active;
    uint8_t display;   // display on (1) or off (0)
};
struct LioGcolor1 {    // A3h
    uint8_t unused;
    uint8_t background;
    uint8_t border;
    uint8_t foreground;
    uint8_t palette_mode;  // 0, 1: 8 colours; 2: 16 colours
};
struct LioGcolor2 {    // A4h
    uint8_t index;
    uint16_t colour;   // blue bits 0-3, red 4-7, green 8-11
};
struct LioGline {      // A7h
    int16_t x1, y1, x2, y2;
    uint8_t colour;
    uint8_t kind;      // 0 line, 1 box outline, 2 filled box
    uint8_t style;     // 0 plain, 1 second inside colour, 2 tile
    uint16_t pattern;  // style 1: low byte is the inside colour
    uint8_t tile_len;  // bytes
    const uint8_t* tile;
};
struct LioGpaint2 {    // AAh
    int16_t x, y;
    uint8_t unused4;
    uint8_t tile_len;
    const uint8_t* tile;
    uint8_t border;
    uint8_t unused_b[5];
    uint16_t work_start;  // 12F8h: work area offsets inside the caller's segment
    uint16_t work_end;    // 1200h
};
#pragma pack(pop)

// LIO state kept between calls (view, colours, screen mode).
struct Lio {
    int16_t view_x1 = 0, view_y1 = 0, view_x2 = 639, view_y2 = 399;
    uint8_t background = 0, border = 0, foreground = 7;
    uint8_t screen_mode = 3;
    bool initialised = false;

    // Carries out LIO function `number` (A0h-AFh) on `block`; returns the status.
    uint8_t call(uint8_t number, void* block, Vram& vram);
};

// The ROM image at segment F990h: the word at 0006h + 4k is the entry offset of LIO
// function A0h + k, which the program copies into its vectors.
uint8_t* lio_rom_image();

}  // namespace pc98
