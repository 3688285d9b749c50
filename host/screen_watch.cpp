#include "host/screen_watch.h"

#include <cstring>
#include <algorithm>

#include "platform/frame.h"

namespace host {

bool ScreenWatch::take(const pc98::Machine& m) {
    bool changed = first_;
    first_ = false;
    for (int p = 0; p < 4; ++p) {
        uint8_t* held = &planes_[static_cast<size_t>(p) * pc98::PLANE_BYTES];
        const uint8_t* now = m.vram.planes[p].data();
        if (std::memcmp(held, now, pc98::PLANE_BYTES) != 0) {
            std::memcpy(held, now, pc98::PLANE_BYTES);
            changed = true;
        }
    }
    auto keep = [&](auto& held, const auto& now) {
        if (!(held == now)) {
            held = now;
            changed = true;
        }
    };
    keep(palette_, m.vram.palette);
    keep(palette_mode_, m.vram.palette_mode);
    keep(display_on_, m.vram.display_on);
    keep(text_.cells, m.console.text.cells);
    keep(text_.cursor_x, m.console.text.cursor_x);
    keep(text_.cursor_y, m.console.text.cursor_y);
    keep(text_.function_row, m.console.text.function_row);
    keep(key_strings_, m.console.key_strings);
    keep(user_chars_, m.crt.user_chars);
    keep(cursor_shown_, m.crt.cursor_shown);
    keep(mouse_x_, m.mouse.x);
    keep(mouse_y_, m.mouse.y);
    keep(mouse_shown_, m.mouse.shown);
    return changed;
}

Area ScreenWatch::look(const pc98::Machine& m) {
    const bool first = first_;
    if (!take(m)) return {};
    pc98::render_frame(m, converted_.data(), true);
    if (first) {
        shown_ = converted_;
        return {0, 0, pc98::SCREEN_W, pc98::SCREEN_H};
    }
    // The rows that differ, then the columns that differ within them.
    constexpr size_t ROW_BYTES = pc98::SCREEN_W * sizeof(uint32_t);
    auto row = [](std::vector<uint32_t>& f, int y) { return f.data() + static_cast<size_t>(y) * pc98::SCREEN_W; };
    int top = 0, bottom = pc98::SCREEN_H;
    while (top < bottom && std::memcmp(row(converted_, top), row(shown_, top), ROW_BYTES) == 0) ++top;
    if (top == bottom) return {};
    while (std::memcmp(row(converted_, bottom - 1), row(shown_, bottom - 1), ROW_BYTES) == 0) --bottom;
    int left = pc98::SCREEN_W, right = 0;
    for (int y = top; y < bottom; ++y) {
        const uint32_t* now = row(converted_, y);
        uint32_t* held = row(shown_, y);
        int x0 = 0, x1 = pc98::SCREEN_W;
        while (x0 < x1 && now[x0] == held[x0]) ++x0;
        while (x1 > x0 && now[x1 - 1] == held[x1 - 1]) --x1;
        if (x0 == x1) continue;
        left = std::min(left, x0);
        right = std::max(right, x1);
        std::memcpy(held + x0, now + x0, static_cast<size_t>(x1 - x0) * sizeof(uint32_t));
    }
    return {left, top, right - left, bottom - top};
}

}  // namespace host
