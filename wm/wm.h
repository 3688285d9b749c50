// The window manager: windows whose save-under (the screen they cover) lives in EMS
// pages or 16 KB memory chunks, the window stack, raising and closing covered windows
// by exchanging bytes between save-unders, and the title and dialog frames.
#pragma once

#include <cstdint>

#include "display/window.h"

extern Window* window_stack;            // the topmost window, null when none is open
extern uint16_t ems_page_table[4][2];   // {segment, physical page}; 0 and 1 are the slots
extern uint16_t ems_available;          // result of ems_detect at start-up

// Puts every static of the layer back to its value at program load (tests, hosts).
void wm_reset();

// ---- Windows ------------------------------------------------------------------------------------
uint16_t ems_detect();
Window* window_open(int16_t x, int16_t y, int16_t cols, int16_t rows, int16_t cell_w,
                    int16_t cell_h, int16_t title_h, bool shadowed);
Window* window_create(int16_t x, int16_t y, int16_t cols, int16_t rows, int16_t cell_w,
                      int16_t cell_h, int16_t title_h, int16_t shadow, int16_t use_ems);
uint8_t* save_under_chunk(Window* w, int16_t i, int16_t slot);
void save_under_capture(Window* w);
void save_under_restore(Window* w);
void window_close(Window* w);
void window_release(Window* w);
void window_push(Window* w);
Window* window_pop();
Window* window_at(int16_t px, int16_t py);

// ---- Raising and exchange ----------------------------------------------------------------------
void window_raise(Window* w);
Window* window_take_out(Window* w);
int16_t exchange_above(Window* w, Window* image, uint8_t* map);
void exchange_rect(Window* w, Window* image, Window* p, uint8_t* map, int16_t x1,
                   int16_t y1, int16_t x2, int16_t y2);

// ---- Frames -----------------------------------------------------------------------------------------
void draw_title_frame(Window* w, const uint8_t* title, int16_t a, int16_t b, int16_t c,
                      int16_t d);
void draw_dialog_frame(Window* w, int16_t a, int16_t b, int16_t c);
void window_box(Window* w, int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour,
                uint8_t kind, uint8_t style, uint16_t pattern, uint8_t tile_len,
                const uint8_t* tile);
