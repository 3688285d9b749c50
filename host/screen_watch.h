// The window host's view of the screen: a copy of everything the picture is made from,
// so that an unchanged screen costs a comparison of those bytes rather than a conversion
// of the planes, and the frame last shown. A look finds the band of pixel rows that
// what changed can reach (changed plane lines, text rows, the pointer's old and new
// rows), converts only that band, a slice at a time, and compares it with the frame
// shown, so that only what differs (a blinking cursor, the pointer's old and new place)
// is shown again.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "platform/machine.h"

namespace host {

// A rectangle of screen pixels; empty when w or h is 0.
struct Area {
    int x = 0, y = 0, w = 0, h = 0;
    bool empty() const { return w <= 0 || h <= 0; }
    bool operator==(const Area&) const = default;
};

class ScreenWatch {
public:
    // Looks at the machine's screen and brings frame() up to date; returns the part of
    // frame() that changed since the last look (the whole screen on the first).
    Area look(const pc98::Machine& m);
    // 640x400 pixels of 0x00RRGGBB, the pointer drawn in (see render_frame).
    const uint32_t* frame() const { return shown_.data(); }

    // Pixel rows converted at a time: the size of the slice buffer.
    static constexpr int SLICE_ROWS = 32;

private:
    // Rows top .. bottom-1 that can look different from what was held; takes the
    // machine's state.
    struct Rows {
        int top = pc98::SCREEN_H, bottom = 0;
        void add(int from, int to);
        bool empty() const { return top >= bottom; }
    };
    Rows take(const pc98::Machine& m);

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

    std::vector<uint32_t> slice_ = std::vector<uint32_t>(SLICE_ROWS * pc98::SCREEN_W);
    std::vector<uint32_t> shown_ = std::vector<uint32_t>(pc98::SCREEN_W * pc98::SCREEN_H);
};

}  // namespace host
