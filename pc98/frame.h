// What the screen shows, as 640x400 pixels of 0x00RRGGBB: the graphics planes through
// the palette, the text layer over them, and the mouse pointer when asked for and shown.
// Shared by the PNG screenshots and the window host. Any band of whole pixel rows can be
// made on its own, exactly as those rows of the whole frame.
#pragma once

#include <array>
#include <cstdint>

#include "pc98/console.h"

namespace pc98 {

class Machine;

// Rows of the mouse pointer's picture, from the pointer position down.
constexpr int POINTER_ROWS = 17;
// Columns of the pointer's picture, from the pointer position right.
constexpr int POINTER_COLS = 11;

// The glyphs a row of text cells draws: codes[col] is the CRT BIOS code of the glyph
// whose left edge is cell col, 0 where none starts. A double-byte character's lead byte
// pairs with the next cell, so a change of one cell can move the glyphs after it.
using RowGlyphs = std::array<uint16_t, TEXT_COLS>;
void text_row_glyphs(const uint8_t* cells, RowGlyphs& codes);

// How the planes are turned into pixels: `fastest` takes the AVX2 kernel where the
// processor has it; `portable` is the plain C++ reference. Both give the same pixels.
enum class Conversion : uint8_t { fastest, portable };

// True when `fastest` runs the AVX2 kernel on this processor.
bool vector_conversion_available();

// Rows top .. bottom-1 (0 <= top <= bottom <= 400) into out, row `top` first, 640 pixels
// a row.
void render_rows(const Machine& m, int top, int bottom, uint32_t* out, bool with_pointer,
                 Conversion conversion = Conversion::fastest);

// The whole frame: render_rows over all 400 rows.
void render_frame(const Machine& m, uint32_t* out, bool with_pointer);

}  // namespace pc98
