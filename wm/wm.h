// The window manager: windows whose save-under (the screen they cover) lives in EMS
// pages or 16 KB memory chunks, the window stack, raising and closing covered windows
// by exchanging bytes between save-unders, and the title and dialog frames.
#pragma once

#include <cstdint>

#include "display/display.h"

struct WmState {
    Window* window_stack = nullptr;        // the topmost window, null when none is open
    uint16_t ems_page_table[4][2] = {};    // {segment, physical page}; 0 and 1 are the slots
    uint16_t ems_available = 0;            // result of ems_detect at start-up
};
extern WmState wm_state;
inline constexpr auto& window_stack = wm_state.window_stack;
inline constexpr auto& ems_page_table = wm_state.ems_page_table;
inline constexpr auto& ems_available = wm_state.ems_available;

// Puts every static of the layer back to its value at program load (tests, hosts).
void wm_reset();

// ---- Windows ------------------------------------------------------------------------------------
// 1 when the EMS driver is there, answers and maps four physical pages at C000h or above
// (kept in ems_page_table); else 0.
uint16_t ems_detect();
// A window of cols x rows cells (one more column with a shadow) placed on the screen
// (x or y below 0: centred; pulled inside the screen; x down to a multiple of 8), its
// save-under in EMS if it fits there, else in memory chunks, pushed on the stack with
// the screen under it captured. Null when neither store has room.
Window* window_open(int16_t x, int16_t y, int16_t cols, int16_t rows, int16_t cell_w,
                    int16_t cell_h, int16_t title_h, bool shadowed);
// What becomes of a new save-under before anything reads it: nothing (it comes zero-
// filled), the screen is captured into it next (each chunk's rows are written, so only
// the bytes past them are zero-filled), or it is never read (a conventional store whose
// bytes nobody sees: no zero-fill at all; an EMS store is zero-filled).
enum class NewStore : uint8_t { zeroed, captured_next, never_read };
// The record and its save-under store only, neither pushed nor captured; null when
// use_ems is 1 without EMS, the window is too large for a store, or memory runs out.
Window* window_create(int16_t x, int16_t y, int16_t cols, int16_t rows, int16_t cell_w,
                      int16_t cell_h, int16_t title_h, int16_t shadow, int16_t use_ems,
                      NewStore store = NewStore::zeroed);
// The address of save-under chunk i (an EMS chunk is mapped into mapping slot `slot`).
uint8_t* save_under_chunk(Window* w, int16_t i, int16_t slot);
void save_under_capture(Window* w);   // the screen under w into its save-under
void save_under_restore(Window* w);   // the save-under back, shadow corners left alone
// Off the screen and freed; a covered window stays open, unchanged, when there is no
// memory for the exchange. The current window moves to the one below.
void window_close(Window* w);
void window_release(Window* w);       // store and record freed; null does nothing
void window_push(Window* w);
Window* window_pop();                 // the topmost window off the stack; null when none
// The topmost window containing the pixel; null when none (the root window never).
Window* window_at(int16_t px, int16_t py);

// ---- Raising and exchange ----------------------------------------------------------------------
// w on top of the stack and fully shown; nothing changes when memory runs out.
void window_raise(Window* w);
// w out of the stack with the save-unders above it brought up to date; returns the
// temporary image window holding w's picture, or null with nothing changed.
Window* window_take_out(Window* w);
// 1 when w was found in the stack (it is then out of it), 0 when not (stack unchanged).
// Each byte where a window above meets w's parts is exchanged once, with the lowest
// window above that covers it: that window's save-under gets w's byte, w's save-under
// the image's (the screen's when image is null), the image the byte the window above
// held.
int16_t exchange_above(Window* w, Window* image);

// ---- Frames -----------------------------------------------------------------------------------------
// Afterwards w's text is text_colour on face_colour, its text position behind the blank
// that follows the title.
void draw_title_frame(Window* w, const uint8_t* title, int16_t title_colour,
                      int16_t text_colour, int16_t face_colour, int16_t second_colour);
// Afterwards w's text is text_colour on background.
void draw_dialog_frame(Window* w, int16_t text_colour, int16_t background,
                       int16_t frame_colour);
// lio_line in w's coordinates (relative to its top-left corner).
void window_box(Window* w, int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour,
                uint8_t kind, uint8_t style, uint16_t pattern, uint8_t tile_len,
                const uint8_t* tile);
