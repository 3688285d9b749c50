// The window host's view of the screen: a copy of everything the picture is made from,
// so that an unchanged screen costs a comparison of those bytes rather than a conversion
// of the planes, and the frame last shown, so that only the part of a new conversion that
// differs from it (a blinking cursor, the pointer's old and new place) is shown again.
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

private:
    // Takes the machine's state; true when it differs from what was held.
    bool take(const pc98::Machine& m);

    std::vector<uint8_t> planes_ = std::vector<uint8_t>(4 * pc98::PLANE_BYTES);
    std::array<uint16_t, 16> palette_ = {};
    uint8_t palette_mode_ = 0;
    bool display_on_ = true;
    pc98::TextLayer text_;
    std::array<uint8_t, pc98::KEY_STRINGS_SIZE> key_strings_ = {};
    std::map<uint16_t, std::array<uint8_t, 34>> user_chars_;
    bool cursor_shown_ = false;
    int16_t mouse_x_ = 0, mouse_y_ = 0;
    bool mouse_shown_ = false;
    bool first_ = true;

    std::vector<uint32_t> converted_ = std::vector<uint32_t>(pc98::SCREEN_W * pc98::SCREEN_H);
    std::vector<uint32_t> shown_ = std::vector<uint32_t>(pc98::SCREEN_W * pc98::SCREEN_H);
};

}  // namespace host
