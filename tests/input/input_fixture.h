// Shared fixture of the input tests: a started display, a script of steps that the test
// host runs one at a time each time the program waits for input, and pixel helpers that
// check the screen by colour rather than by byte offsets.
#pragma once

#include <deque>
#include <functional>

#include "display/display.h"
#include "input/input.h"
#include "support/program_test.h"
#include "wm/wm.h"

namespace test {

using Planes = decltype(pc98::Vram::planes);

// Each step runs at one wait of the program; a step that gives nothing new lets the
// program run one more loop pass before the next step. Direct polls that may find
// nothing set `quiet`: an idle with no steps left just returns.
class InputTest : public ProgramTest, protected StepDriver {
protected:
    InputTest() : StepDriver(host) {}

    Planes snapshot() const { return machine.vram.planes; }
    bool screen_is(const Planes& p) const { return machine.vram.planes == p; }

    void paint(int x1, int y1, int x2, int y2, uint8_t colour) {
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x) machine.vram.set_pixel(x, y, colour);
    }
    // Every pixel of the inclusive rectangle has the colour.
    bool rect_is(int x1, int y1, int x2, int y2, uint8_t colour) const {
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x)
                if (machine.vram.pixel(x, y) != colour) return false;
        return true;
    }
    void paint_window(const Window* w, uint8_t colour) {
        paint(w->x, w->y, w->x + w->width - 1, w->y + w->height - 1, colour);
    }

    // Screen pixels of text cells of a window other than the root window.
    static int cell_x(const Window* w, int col) { return w->x + (col + 1) * w->cell_w; }
    static int cell_y(const Window* w, int row) { return w->y + w->title_h + row * w->cell_h; }
    void point_at_cell(const Window* w, int col, int row) {
        machine.mouse.move_to(cell_x(w, col) + w->cell_w / 2, cell_y(w, row) + w->cell_h / 2);
    }
    // The cells col .. col + width - 1 of a row all show the colour.
    bool cells_are(const Window* w, int col, int row, int width, uint8_t colour) const {
        return rect_is(cell_x(w, col), cell_y(w, row), cell_x(w, col + width) - 1,
                       cell_y(w, row + 1) - 1, colour);
    }
};

}  // namespace test
