// Fixture for the entry-field and form tests: the display started with four planes, a
// window for the fields, input given step by step whenever the program waits, and
// copies of the shown planes to compare screens.
#pragma once

#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "display/display.h"
#include "input/input.h"
#include "support/program_test.h"
#include "wm/wm.h"

// Key bytes as the installed key strings send them; string literals are split after
// each so that a following character is not read as part of the escape.
#define BS "\x08"
#define HOME "\x0B"
#define CLR "\x0C"
#define ENTER "\x0D"
#define INS "\x11"
#define ESC "\x1B"
#define RIGHT "\x1C"
#define LEFT "\x1D"
#define UP "\x1E"
#define DOWN "\x1F"
#define DEL "\x7F"

namespace test {

using Screen = std::vector<uint8_t>;

class FieldTest : public ProgramTest, protected StepDriver {
protected:
    FieldTest() : StepDriver(host) {}

    void SetUp() override {
        start_display(4);
        w = window_open(80, 48, 50, 8, 8, 16, 16, false);
        ASSERT_NE(w, nullptr);
        set_window_colors(w, 15, 1);
    }

    // Console bytes, as the installed key strings and typed text deliver them.
    Step keys(std::string bytes) {
        return [this, bytes] {
            for (char b : bytes) machine.console.type_byte(static_cast<uint8_t>(b));
        };
    }

    // The pointer moved over cell (col, row) of w, a press of a button there, its release.
    std::vector<Step> click(int col, int row, bool left = true) {
        const int x = w->x + (col + 1) * w->cell_w + 3;
        const int y = w->y + w->title_h + row * w->cell_h + 4;
        return {[this, x, y] { machine.mouse.move_to(x, y); },
                [this, left] { machine.mouse.set_button(left, true); },
                [this, left] { machine.mouse.set_button(left, false); }};
    }

    Screen screen() const {
        Screen s;
        for (int p = 0; p < 4; ++p)
            s.insert(s.end(), machine.vram.planes[p].begin(),
                     machine.vram.planes[p].begin() + pc98::PLANE_BYTES);
        return s;
    }

    void restore(const Screen& s) {
        for (int p = 0; p < 4; ++p)
            std::copy(s.begin() + p * pc98::PLANE_BYTES, s.begin() + (p + 1) * pc98::PLANE_BYTES,
                      machine.vram.planes[p].begin());
    }

    // The screen as `before` would look with `text` drawn over the field at (col, row).
    Screen drawn_over(const Screen& before, int16_t col, int16_t row, const std::string& text,
                      uint16_t attr = 0) {
        const Screen now = screen();
        const uint16_t kept = w->attr;
        restore(before);
        w->attr = attr;
        put_bytes_at(w, col, row, reinterpret_cast<const uint8_t*>(text.data()),
                     static_cast<int16_t>(text.size()));
        w->attr = kept;
        Screen result = screen();
        restore(now);
        return result;
    }

    void show(int16_t col, int16_t row, const uint8_t* text, int16_t width) {
        put_bytes_at(w, col, row, text, width);
    }

    Window* w = nullptr;
};

// Concatenates steps and groups of steps into one script.
inline std::vector<std::function<void()>> steps(
    std::initializer_list<std::vector<std::function<void()>>> groups) {
    std::vector<std::function<void()>> all;
    for (const auto& g : groups) all.insert(all.end(), g.begin(), g.end());
    return all;
}

// A test name made of the letters and digits of a case's description.
inline std::string case_name(const char* what) {
    std::string name;
    for (const char* p = what; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

}  // namespace test
