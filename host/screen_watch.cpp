#include "host/screen_watch.h"

#include <algorithm>
#include <cstring>

#include "platform/frame.h"

namespace host {

namespace {

constexpr int LINE_BYTES = pc98::SCREEN_W / 8;
constexpr int CELL_H = 16;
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

}  // namespace

void ScreenWatch::Rows::add(int from, int to) {
    from = std::max(from, 0);
    to = std::min(to, pc98::SCREEN_H);
    if (from >= to) return;
    top = std::min(top, from);
    bottom = std::max(bottom, to);
}

ScreenWatch::Rows ScreenWatch::take(const pc98::Machine& m) {
    Rows rows;
    auto keep = [](auto& held, const auto& now) {
        if (held == now) return false;
        held = now;
        return true;
    };
    // What colours every pixel, or may draw any text cell: the whole screen.
    bool all = first_;
    first_ = false;
    all |= keep(palette_, m.vram.palette);
    all |= keep(palette_mode_, m.vram.palette_mode);
    all |= keep(display_on_, m.vram.display_on);
    all |= keep(user_chars_, m.crt.user_chars);
    if (all) rows.add(0, pc98::SCREEN_H);

    // Plane lines from the first changed byte to the last; only they are taken.
    for (int p = 0; p < 4; ++p) {
        uint8_t* held = &planes_[static_cast<size_t>(p) * pc98::PLANE_BYTES];
        const uint8_t* now = m.vram.planes[p].data();
        if (std::memcmp(held, now, pc98::PLANE_BYTES) == 0) continue;
        const size_t first = first_difference(held, now, pc98::PLANE_BYTES);
        const size_t end = last_difference(held, now, pc98::PLANE_BYTES);
        std::memcpy(held + first, now + first, end - first);
        rows.add(static_cast<int>(first / LINE_BYTES), static_cast<int>((end - 1) / LINE_BYTES + 1));
    }

    // Text rows whose cells changed; the function-key row shows on the last one.
    const pc98::TextLayer& text = m.console.text;
    const bool cells_changed = text_.cells != text.cells;
    for (int r = 0; cells_changed && r < pc98::TEXT_ROWS; ++r) {
        const size_t at = static_cast<size_t>(r) * pc98::TEXT_COLS;
        if (std::memcmp(&text_.cells[at], &text.cells[at], pc98::TEXT_COLS) == 0) continue;
        std::memcpy(&text_.cells[at], &text.cells[at], pc98::TEXT_COLS);
        rows.add(r * CELL_H, (r + 1) * CELL_H);
    }
    const bool function_row = keep(text_.function_row, text.function_row);
    if (keep(key_strings_, m.console.key_strings) || function_row)
        rows.add((pc98::TEXT_ROWS - 1) * CELL_H, pc98::TEXT_ROWS * CELL_H);

    // The pointer's old rows and its new ones.
    if (m.mouse.x != mouse_x_ || m.mouse.y != mouse_y_ || m.mouse.shown != mouse_shown_) {
        if (mouse_shown_) rows.add(mouse_y_, mouse_y_ + pc98::POINTER_ROWS);
        if (m.mouse.shown) rows.add(m.mouse.y, m.mouse.y + pc98::POINTER_ROWS);
        mouse_x_ = m.mouse.x;
        mouse_y_ = m.mouse.y;
        mouse_shown_ = m.mouse.shown;
    }
    return rows;
}

Area ScreenWatch::look(const pc98::Machine& m) {
    const bool first = first_;
    const Rows rows = take(m);
    if (first) {
        pc98::render_frame(m, shown_.data(), true);
        return {0, 0, pc98::SCREEN_W, pc98::SCREEN_H};
    }
    // The band a slice at a time: converted, then compared with what is shown, rows
    // first and then the columns that differ within them.
    int top = pc98::SCREEN_H, bottom = 0, left = pc98::SCREEN_W, right = 0;
    for (int y0 = rows.top; y0 < rows.bottom; y0 += SLICE_ROWS) {
        const int y1 = std::min(y0 + SLICE_ROWS, rows.bottom);
        pc98::render_rows(m, y0, y1, slice_.data(), true);
        for (int y = y0; y < y1; ++y) {
            const uint32_t* now = slice_.data() + static_cast<size_t>(y - y0) * pc98::SCREEN_W;
            uint32_t* held = shown_.data() + static_cast<size_t>(y) * pc98::SCREEN_W;
            if (std::memcmp(now, held, pc98::SCREEN_W * sizeof(uint32_t)) == 0) continue;
            int x0 = 0, x1 = pc98::SCREEN_W;
            while (now[x0] == held[x0]) ++x0;
            while (now[x1 - 1] == held[x1 - 1]) --x1;
            top = std::min(top, y);
            bottom = y + 1;
            left = std::min(left, x0);
            right = std::max(right, x1);
            std::memcpy(held + x0, now + x0, static_cast<size_t>(x1 - x0) * sizeof(uint32_t));
        }
    }
    if (top >= bottom) return {};
    return {left, top, right - left, bottom - top};
}

}  // namespace host
