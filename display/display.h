// The display layer, the lowest of the toolkit (over the machine, below the window
// manager): the graphics BIOS (LIO) calls, direct tile fills, the single-byte font and
// glyph rendering from it and the kanji ROM, and text output in windows. It declares the
// plane table, the colours and the text attributes that every writer of graphics
// memory shares. Start-up and shutdown of the screen live above input (startup/).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/pc98.h"
#include "display/window.h"

// ---- Shift-JIS text literals ------------------------------------------------------------
// Sources holding the system's texts are compiled with -fexec-charset=CP932; this turns
// such a literal into the bytes the toolkit takes.
inline const uint8_t* operator""_sj(const char* s, size_t) {
    return reinterpret_cast<const uint8_t*>(s);
}

// ---- Shared state ---------------------------------------------------------------------------
extern int16_t plane_count;           // 3 or 4 after start-up (3 before)
extern uint8_t* plane_table[4];       // planes 0-3 at A800h, B000h, B800h, E000h
extern uint8_t font_buffer[4096];     // 256 glyphs of 8x16
extern Window root_window;            // the whole screen; never on the window stack
extern Window* current_window;        // the window text output last addressed
extern int16_t text_fg, text_bg;      // the glyph writer's colours
extern uint8_t pending_lead;          // Shift-JIS lead byte waiting for its pair
extern uint8_t lio_area[0x1300];      // parameter blocks of every LIO call

// Puts every static of the layer back to its value at program load (tests, hosts).
void display_reset();

// ---- Text attributes --------------------------------------------------------------------------
constexpr uint16_t ATTR_WIDE = 0x01;
constexpr uint16_t ATTR_TALL = 0x02;
constexpr uint16_t ATTR_BOLD = 0x04;
constexpr uint16_t ATTR_SLANT = 0x08;
constexpr uint16_t ATTR_UNDERLINE = 0x10;

constexpr int16_t ATTR_CLEAR = 0;
constexpr int16_t ATTR_SET = 1;
constexpr int16_t ATTR_TOGGLE = 2;
constexpr int16_t ATTR_ASSIGN = 3;

// ---- Graphics BIOS (LIO) and the font -----------------------------------------------------------
void load_font(const char* font_name);
void lio_init();
uint8_t lio_screen(uint8_t mode, uint8_t sw, uint8_t active, uint8_t display);
uint8_t lio_color1(uint8_t background, uint8_t border, uint8_t foreground,
                   uint8_t palette_mode);
uint8_t lio_color2(uint8_t index, uint16_t colour);
void set_palette_8();
void set_palette_16();
void clear_graphics();

// ---- Drawing primitives ----------------------------------------------------------------------------
uint8_t lio_line(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour,
                 uint8_t kind, uint8_t style, uint16_t pattern, uint8_t tile_len,
                 const uint8_t* tile);
uint8_t lio_paint_tile(int16_t x, int16_t y, uint8_t tile_len, const uint8_t* tile,
                       uint8_t border);
void tile_fill(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t tile_words,
               const uint8_t* tile);
extern const uint8_t edge_masks[16][2];

// ---- Glyphs ---------------------------------------------------------------------------------------
void put_char(Window* w, uint8_t c);
void draw_glyph(int16_t x, int16_t y, uint16_t code, uint16_t attr);
uint16_t sjis_to_jis(uint16_t pair);
extern const uint8_t double_bits[16];

// ---- Text output ----------------------------------------------------------------------------------
void set_text_position(Window* w, int16_t col, int16_t row);
void update_attr(Window* w, uint16_t value, int16_t op);
void put_string(Window* w, const uint8_t* text);
void put_string_at(Window* w, int16_t col, int16_t row, const uint8_t* text);
void put_bytes_at(Window* w, int16_t col, int16_t row, const uint8_t* data, int16_t n);
void put_blanks_at(Window* w, int16_t col, int16_t row, int16_t count);
void print_at(Window* w, int16_t col, int16_t row, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
void set_colors(int16_t fg, int16_t bg);
void set_window_colors(Window* w, int16_t fg, int16_t bg);
bool is_lead_byte(uint8_t c);
int16_t sjis_byte_type(const uint8_t* data, int16_t i);
