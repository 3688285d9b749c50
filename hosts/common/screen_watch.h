// The hosts' view of the screen: a copy of everything the picture is made from (planes,
// palette, text layer, function-key strings, user glyphs, pointer), so that an unchanged
// screen costs a comparison of those bytes and nothing more. A look finds, from what
// changed in those sources, the rectangle of pixels that can look different: a changed
// plane byte its 8 pixels, a changed text cell the glyphs it moves, the pointer its old
// and new place, the palette, display mode or a user glyph the whole screen. The host
// then converts that rectangle's rows a slice at a time (convert_slices) and shows them;
// no frame of the whole screen is held anywhere.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "pc98/frame.h"
#include "pc98/machine.h"

namespace host {

// A rectangle of pixels; empty when w or h is 0.
struct Area {
    int x = 0, y = 0, w = 0, h = 0;
    bool empty() const { return w <= 0 || h <= 0; }
    bool operator==(const Area&) const = default;
};

class ScreenWatch {
public:
    // Takes in the machine's screen; returns the rectangle that may have changed since
    // the last look (the whole screen on the first, empty when nothing did).
    Area look(const pc98::Machine& m);

    // Pixel rows converted at a time by the hosts: the size of their slice buffers.
    static constexpr int SLICE_ROWS = 32;

private:
    // The bounding rectangle of what was added, in pixels.
    struct Bounds {
        int left = pc98::SCREEN_W, top = pc98::SCREEN_H, right = 0, bottom = 0;
        void add(int x0, int y0, int x1, int y1);
        Area area() const;
    };
    void take_planes(const pc98::Machine& m, Bounds& b);
    void take_text(const pc98::Machine& m, Bounds& b);

    std::vector<uint8_t> planes_ = std::vector<uint8_t>(4 * pc98::PLANE_BYTES);
    std::array<uint16_t, 16> palette_ = {};
    uint8_t palette_mode_ = 0;
    bool display_on_ = true;
    pc98::TextLayer text_;
    std::array<uint8_t, pc98::KEY_STRINGS_SIZE> key_strings_ = {};
    std::map<uint16_t, std::array<uint8_t, 34>> user_chars_;
    int16_t mouse_x_ = 0, mouse_y_ = 0;
    bool mouse_shown_ = false;
    bool first_ = true;
};

// Converts rows top .. bottom-1 of the screen, the pointer drawn in, `rows` at a time into
// `slice` (room for rows x 640 pixels) and hands each slice to each(y0, y1, pixels):
// rows y0 .. y1-1 as whole 640-pixel rows of 0x00RRGGBB, row y0 first.
template <class Each>
void convert_slices(const pc98::Machine& m, int top, int bottom, int rows, uint32_t* slice, Each&& each) {
    for (int y0 = top; y0 < bottom; y0 += rows) {
        const int y1 = std::min(y0 + rows, bottom);
        pc98::render_rows(m, y0, y1, slice, true);
        each(y0, y1, static_cast<const uint32_t*>(slice));
    }
}

}  // namespace host
