// The display layer, the lowest of the toolkit (over the machine, below the window
// manager): the graphics BIOS (LIO) calls, direct tile fills, the single-byte font and
// glyph rendering from it and the kanji ROM, and text output in windows. It declares the
// plane table, the colours and the text attributes that every writer of graphics
// memory shares. Start-up and shutdown of the screen live above input (startup/).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pc98/pc98.h"
#include "display/window.h"

// ---- Shift-JIS text literals ------------------------------------------------------------
// Sources holding the system's texts are compiled with -fexec-charset=CP932; this turns
// such a literal into the bytes the toolkit takes.
inline const uint8_t* operator""_sj(const char* s, size_t) {
    return reinterpret_cast<const uint8_t*>(s);
}

// ---- Shared state ---------------------------------------------------------------------------
// Each layer keeps its statics in one record whose initial values are those at program
// load, and names each static by a reference into it: a reset builds the record anew,
// so that no static can be left out of it.
struct DisplayState {
    int16_t plane_count = 3;           // 3 or 4 after start-up (3 before)
    uint8_t* plane_table[4] = {};      // planes 0-3 at A800h, B000h, B800h, E000h
    uint8_t font_buffer[4096] = {};    // 256 glyphs of 8x16
    Window root_window;                // the whole screen; never on the window stack
    Window* current_window = &root_window;   // the window text output last addressed
    int16_t text_fg = 7, text_bg = 0;  // the glyph writer's colours
    uint8_t pending_lead = 0;          // Shift-JIS lead byte waiting for its pair
    uint8_t lio_area[0x1300] = {};     // parameter blocks of every LIO call
};
extern DisplayState display_state;
inline constexpr auto& plane_count = display_state.plane_count;
inline constexpr auto& plane_table = display_state.plane_table;
inline constexpr auto& font_buffer = display_state.font_buffer;
inline constexpr auto& root_window = display_state.root_window;
inline constexpr auto& current_window = display_state.current_window;
inline constexpr auto& text_fg = display_state.text_fg;
inline constexpr auto& text_bg = display_state.text_bg;
inline constexpr auto& pending_lead = display_state.pending_lead;
inline constexpr auto& lio_area = display_state.lio_area;

// A state record back to its load-time value, built in place so that members that
// point into the record (the current window at the root window) point into it again.
template <typename State>
void reset_state(State& state) {
    std::destroy_at(&state);
    std::construct_at(&state);
}

// Puts every static of the layer back to its value at program load (tests, hosts).
void display_reset();
// The plane count (3 or 4) and the plane table over the plane segments.
void set_planes(int16_t planes);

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
// font_buffer from the file's whole 16-byte records (the rest blank) or, without a name
// or a file that opens, from the font ROM's 8x16 patterns.
void load_font(const char* font_name);
// The LIO vectors A0h-AFh from the ROM's entry table, INT C5h at a bare return, GINIT.
void lio_init();
// The LIO calls return the LIO status byte: 0 done, 5 a parameter out of range (nothing
// done), FFh no function behind the vector.
uint8_t lio_screen(uint8_t mode, uint8_t sw, uint8_t active, uint8_t display);   // GSCREEN
uint8_t lio_color1(uint8_t background, uint8_t border, uint8_t foreground,
                   uint8_t palette_mode);                                         // GCOLOR1
uint8_t lio_color2(uint8_t index, uint16_t colour);   // GCOLOR2: colour 0GRBh, 4 bits each
void set_palette_8();    // indexes 8-15 repeat 0-7 at full level
void set_palette_16();   // 0-7 at full level, 8 grey, 9-15 at level Ah
void clear_graphics();   // every plane in use zero (GCLS)
// The graphics screen as the start-up takes it: lio_init, 640x400, the colour mode and
// palette of the plane count, cleared.
void graphics_start();

// ---- Drawing primitives ----------------------------------------------------------------------------
// GLINE over inclusive screen pixels: kind 0 line, 1 box outline, 2 filled box; style 0
// solid, 1 a filled box's inside in the low byte of `pattern`, 2 tiled with tile_len
// bytes of tile. Returns the LIO status byte.
uint8_t lio_line(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour,
                 uint8_t kind, uint8_t style, uint16_t pattern, uint8_t tile_len,
                 const uint8_t* tile);
// GPAINT2: the region around (x, y) bounded by the border colour, tiled. LIO status byte.
uint8_t lio_paint_tile(int16_t x, int16_t y, uint8_t tile_len, const uint8_t* tile,
                       uint8_t border);
// The inclusive rectangle filled from a tile of tile_words words (rows of one word per
// plane), anchored to the screen; a tile shorter than one row fills nothing.
void tile_fill(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t tile_words,
               const uint8_t* tile);
extern const uint8_t edge_masks[16][2];   // entry n: pixels n-15 of a 16-pixel word

// ---- Glyphs ---------------------------------------------------------------------------------------
// One byte of text at w's text position: a lead byte waits for its pair (pending_lead),
// 08h moves back one cell, anything else is drawn and the position advances.
void put_char(Window* w, uint8_t c);
// Codes below 100h from font_buffer, others from the CRT BIOS font, with attr's bits.
void draw_glyph(int16_t x, int16_t y, uint16_t code, uint16_t attr);
extern const uint8_t double_bits[16];     // a nibble with every bit doubled

// ---- Text output ----------------------------------------------------------------------------------
// The root window over the whole screen in cells of cell_w x cell_h, in the writer's
// colours, as the current window at its first cell.
void set_root_window(int16_t cell_w, int16_t cell_h);
// Column and row of w's cell grid (column 0 one cell in, but in the root window); w
// becomes the current window.
void set_text_position(Window* w, int16_t col, int16_t row);
// op ATTR_CLEAR, ATTR_SET, ATTR_TOGGLE or ATTR_ASSIGN with value; any other op nothing.
void update_attr(Window* w, uint16_t value, int16_t op);
void put_string(Window* w, const uint8_t* text);   // up to the NUL
void put_string_at(Window* w, int16_t col, int16_t row, const uint8_t* text);
// n bytes, a last lone lead byte left out.
void put_bytes_at(Window* w, int16_t col, int16_t row, const uint8_t* data, int16_t n);
void put_blanks_at(Window* w, int16_t col, int16_t row, int16_t count);
// Formatted text of at most 85 bytes, never cut in half a double-byte character.
void print_at(Window* w, int16_t col, int16_t row, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// The current window's colours and the glyph writer's; -1 keeps a colour.
void set_colors(int16_t fg, int16_t bg);
// w's colours (the writer's too for the root window); -1 keeps a colour.
void set_window_colors(Window* w, int16_t fg, int16_t bg);

// ---- The screens' words in another language -------------------------------------------------
// A host's setting, not the program's state (display_reset keeps it): texts the program
// writes with put_string (and so put_string_at, print_at and the frames' titles), each
// drawn as another text of the same length in bytes, so that every cell, window and
// colour stays where the program put it (a frame's title is centred as the words drawn).
// Empty (the default), every text is drawn as it is given. A text is replaced when it is
// one of the words whole, or when it holds no digit and is made of nothing but the
// words, blanks (ASCII and the full-width one) and other ASCII characters (the weapon
// form's column heads); each word is drawn at its own place, padded with blanks to its
// length. A text with anything else in it (a weapon's row, which holds its name and
// number) is drawn as it is.
struct ScreenWords {
    std::string shown;   // Shift-JIS, as the program writes it
    std::string drawn;   // what is drawn instead, at most shown's length (padded with blanks)
};
void set_screen_words(std::vector<ScreenWords> words);
// The text to draw for `text`: `text` itself, or the replacement (valid until the next call).
const uint8_t* screen_words(const uint8_t* text);
// What byte i of NUL-terminated data is: 0 a single-byte character, 1 a lead byte, 2 the
// trail byte of a pair; -1 when i is negative, a NUL comes at or before i, or byte i
// follows a lead byte without being a trail byte.
int16_t sjis_byte_type(const uint8_t* data, int16_t i);
