#include "hosts/common/screen_watch.h"

#include <cstring>
#include <utility>

namespace host {

namespace {

constexpr int LINE_BYTES = pc98::SCREEN_W / 8;
constexpr int CELL_W = 8, CELL_H = 16;
// The widest glyph, in cells: a double-byte character's (user glyphs too are 16x16).
constexpr int GLYPH_CELLS = 2;
constexpr size_t BLOCK = 256;   // bytes compared at a time while looking for a difference

// Index of the first byte where a and b differ, n when none.
size_t first_difference(const uint8_t* a, const uint8_t* b, size_t n) {
    size_t i = 0;
    while (i + BLOCK <= n && std::memcmp(a + i, b + i, BLOCK) == 0) i += BLOCK;
    while (i < n && a[i] == b[i]) ++i;
    return i;
}

// One past the last byte where a and b differ, 0 when none.
size_t last_difference(const uint8_t* a, const uint8_t* b, size_t n) {
    size_t i = n;
    while (i >= BLOCK && std::memcmp(a + i - BLOCK, b + i - BLOCK, BLOCK) == 0) i -= BLOCK;
    while (i > 0 && a[i - 1] == b[i - 1]) --i;
    return i;
}

template <class T>
bool keep(T& held, const T& now) {
    if (held == now) return false;
    held = now;
    return true;
}

}  // namespace

void ScreenWatch::Bounds::add(int x0, int y0, int x1, int y1) {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, pc98::SCREEN_W);
    y1 = std::min(y1, pc98::SCREEN_H);
    if (x0 >= x1 || y0 >= y1) return;
    left = std::min(left, x0);
    top = std::min(top, y0);
    right = std::max(right, x1);
    bottom = std::max(bottom, y1);
}

Area ScreenWatch::Bounds::area() const {
    if (left >= right || top >= bottom) return {};
    return {left, top, right - left, bottom - top};
}

// Each changed plane byte: its 8 pixels. Lines between the first and the last changed
// byte are compared one by one for the columns.
void ScreenWatch::take_planes(const pc98::Machine& m, Bounds& b) {
    for (int p = 0; p < 4; ++p) {
        uint8_t* held = &planes_[static_cast<size_t>(p) * pc98::PLANE_BYTES];
        const uint8_t* now = m.vram.planes[p].data();
        if (std::memcmp(held, now, pc98::PLANE_BYTES) == 0) continue;
        const size_t first = first_difference(held, now, pc98::PLANE_BYTES);
        const size_t end = last_difference(held, now, pc98::PLANE_BYTES);
        for (size_t line = first / LINE_BYTES; line <= (end - 1) / LINE_BYTES; ++line) {
            const uint8_t* h = held + line * LINE_BYTES;
            const uint8_t* n = now + line * LINE_BYTES;
            if (std::memcmp(h, n, LINE_BYTES) == 0) continue;
            int c0 = 0, c1 = LINE_BYTES;
            while (h[c0] == n[c0]) ++c0;
            while (h[c1 - 1] == n[c1 - 1]) --c1;
            const int y = static_cast<int>(line);
            b.add(c0 * 8, y, c1 * 8, y + 1);
        }
        std::memcpy(held + first, now + first, end - first);
    }
}

// Each changed text row: the cells from the first to the last whose glyph changed, and
// the cells a glyph starting there covers.
void ScreenWatch::take_text(const pc98::Machine& m, Bounds& b) {
    const pc98::TextLayer& text = m.console.text;
    if (text_.cells != text.cells) {
        pc98::RowGlyphs was, is;
        for (int r = 0; r < pc98::TEXT_ROWS; ++r) {
            const size_t at = static_cast<size_t>(r) * pc98::TEXT_COLS;
            if (std::memcmp(&text_.cells[at], &text.cells[at], pc98::TEXT_COLS) == 0) continue;
            pc98::text_row_glyphs(&text_.cells[at], was);
            pc98::text_row_glyphs(&text.cells[at], is);
            std::memcpy(&text_.cells[at], &text.cells[at], pc98::TEXT_COLS);
            int c0 = 0, c1 = pc98::TEXT_COLS;
            while (c0 < c1 && was[c0] == is[c0]) ++c0;
            while (c1 > c0 && was[c1 - 1] == is[c1 - 1]) --c1;
            if (c0 < c1) b.add(c0 * CELL_W, r * CELL_H, (c1 - 1 + GLYPH_CELLS) * CELL_W, (r + 1) * CELL_H);
        }
    }
    // The function-key row shows on the last text row.
    const bool function_row = keep(text_.function_row, text.function_row);
    if (keep(key_strings_, m.console.key_strings) || function_row)
        b.add(0, (pc98::TEXT_ROWS - 1) * CELL_H, pc98::SCREEN_W, pc98::TEXT_ROWS * CELL_H);
}

Area ScreenWatch::look(const pc98::Machine& m) {
    Bounds b;
    // What colours every pixel, or may draw any text cell: the whole screen.
    bool all = std::exchange(first_, false);
    all |= keep(palette_, m.vram.palette);
    all |= keep(palette_mode_, m.vram.palette_mode);
    all |= keep(display_on_, m.vram.display_on);
    all |= keep(user_chars_, m.crt.user_chars);
    if (all) b.add(0, 0, pc98::SCREEN_W, pc98::SCREEN_H);
    take_planes(m, b);
    take_text(m, b);
    // The pointer's old place and its new one.
    if (m.mouse.x != mouse_x_ || m.mouse.y != mouse_y_ || m.mouse.shown != mouse_shown_) {
        if (mouse_shown_) b.add(mouse_x_, mouse_y_, mouse_x_ + pc98::POINTER_COLS, mouse_y_ + pc98::POINTER_ROWS);
        if (m.mouse.shown) b.add(m.mouse.x, m.mouse.y, m.mouse.x + pc98::POINTER_COLS, m.mouse.y + pc98::POINTER_ROWS);
        mouse_x_ = m.mouse.x;
        mouse_y_ = m.mouse.y;
        mouse_shown_ = m.mouse.shown;
    }
    return b.area();
}

}  // namespace host
