// A program for the whole-program tests of the grid menu: a framed window with ten items
// in one column, as the slot menu has them, run again and again; every result goes to
// the console as "menu: N". It ends when the script runs out.
#include <cstdio>
#include <cstring>

#include "display/display.h"
#include "zkedit/entry.h"
#include "input/input.h"
#include "startup/startup.h"
#include "wm/wm.h"

namespace {

const uint8_t* const items[10] = {
    reinterpret_cast<const uint8_t*>("ITEM 0"), reinterpret_cast<const uint8_t*>("ITEM 1"),
    reinterpret_cast<const uint8_t*>("ITEM 2"), reinterpret_cast<const uint8_t*>("ITEM 3"),
    reinterpret_cast<const uint8_t*>("ITEM 4"), reinterpret_cast<const uint8_t*>("ITEM 5"),
    reinterpret_cast<const uint8_t*>("ITEM 6"), reinterpret_cast<const uint8_t*>("ITEM 7"),
    reinterpret_cast<const uint8_t*>("ITEM 8"), reinterpret_cast<const uint8_t*>("ITEM 9"),
};

int grid_menu_program() {
    display_start(8, 16, 0, "ank.fnt", 4);
    // The slot menu's place and cells; a face of colour 6 that a hovered item turns to 1.
    Window* w = window_open(160, 80, 16, 10, 8, 18, 20, false);
    if (w == nullptr) {
        display_stop();
        return 1;
    }
    draw_title_frame(w, reinterpret_cast<const uint8_t*>("MENU"), 0, 0, 6, 0);
    for (;;) {
        const int16_t r = grid_menu(w, items, 1, 10, -1, -1, 1);
        char line[32];
        const int n = std::snprintf(line, sizeof line, "menu: %d\r\n", r);
        pc98::dos_write(reinterpret_cast<const uint8_t*>(line), static_cast<size_t>(n));
    }
}

}  // namespace

int main(int argc, char** argv) { return host::main(argc, argv, grid_menu_program); }
