// The Window record: one per open window, plus the static root window. Allocated
// zero-filled by window_create; text output and frames use fields 10, 11, 20, 22, 23.
// It lies in the display layer, whose text output writes into it, so that the window
// manager above can share it.
#pragma once

#include <cstdint>

struct Window {
    int16_t x = 0;            // left edge, a multiple of 8
    int16_t y = 0;            // top edge
    int16_t cell_w = 0;       // cell size in pixels
    int16_t cell_h = 0;
    int16_t cols = 0;         // width in cells, the shadow column included
    int16_t rows = 0;         // text rows
    int16_t width = 0;        // cols * cell_w
    int16_t height = 0;       // rows * cell_h + title_h + shadow + 8
    int16_t shadow = 0;       // 8 for a shadowed window, else 0
    int16_t fg = 0;           // text colours
    int16_t bg = 0;
    uint16_t flags = 0;       // carried, never used
    int16_t in_ems = 0;       // save-under in EMS pages (1) or memory chunks (0)
    int16_t chunk_count = 0;  // 16 KB chunks of the save-under
    int16_t chunk_rows = 0;   // pixel rows per chunk
    uint16_t vram_offset = 0; // y * 80 + x / 8
    uint8_t* chunks[10] = {}; // conventional chunks; null from chunk_count on
    uint16_t ems_handle = 0;  // 0: none
    Window* next = nullptr;   // the window below in the stack
    uint16_t attr = 0;        // text attribute bits
    int16_t title_h = 0;      // text row 0 starts this far below y
    int16_t cur_x = 0;        // text output position in screen pixels
    int16_t cur_y = 0;
};
