// The grid menu: items in columns and rows of a window, each one a hot zone. The keys
// keep no selection of their own; they move the pointer onto the next item and the
// highlight and the choice follow the pointer.
#include "display/display.h"
#include "input/input.h"
#include "wm/wm.h"

namespace {

struct Point {
    int16_t x, y;
};

// Three quarters of the way across the item's zone, halfway down its row.
Point item_point(const Window* w, int16_t colw, int16_t c, int16_t r) {
    return {static_cast<int16_t>(w->x + (c * colw + (colw * 3) / 4) * w->cell_w),
            static_cast<int16_t>(w->y + w->title_h + w->cell_h * r + w->cell_h / 2)};
}

}  // namespace

int16_t grid_menu(Window* w, const uint8_t* const* items, int16_t columns, int16_t rows,
                  int16_t initial, int16_t text_colour, int16_t highlight_colour) {
    const int count = columns * rows;
    auto* zones = static_cast<HotZone*>(pc98::dos_alloc((count + 1) * sizeof(HotZone)));
    if (!zones) return -1;
    set_window_colors(w, text_colour, -1);
    window_raise(w);
    mouse_hide();

    const int16_t colw = static_cast<int16_t>((w->cols - 2 - w->shadow / 8) / columns);
    int16_t n = 0;
    for (int16_t c = 0; c < columns; ++c) {
        for (int16_t r = 0; r < rows; ++r, ++n) {
            put_string_at(w, static_cast<int16_t>(c * colw + 1), r, items[n]);
            zones[n] = {static_cast<int16_t>(c * colw), r, colw, 0};
            if (n == initial) {
                const Point p = item_point(w, colw, c, r);
                mouse_set_position(p.x, p.y);
            }
        }
    }
    zones[count] = {0, 0, 0, 0};
    register_zones(w, zones, highlight_colour);

    int16_t result = -1;
    int16_t c = 0, r = 0;
    for (;;) {
        const KeyCode e = wait_event(w, 0);
        if (hovered_zone != -1) {
            c = static_cast<int16_t>(hovered_zone / rows);
            r = static_cast<int16_t>(hovered_zone % rows);
        }
        if (e == KEY_ENTER || e == MOUSE_SELECT) {
            result = hovered_zone;
            break;
        }
        if (e == KEY_ESC || e == MOUSE_CANCEL) {
            result = -2;
            break;
        }
        if (e != KEY_UP && e != KEY_DOWN && e != KEY_LEFT && e != KEY_RIGHT) continue;
        if (hovered_zone == -1) {
            c = 0;
            r = 0;
        } else if (e == KEY_UP) {
            r = static_cast<int16_t>(r == 0 ? rows - 1 : r - 1);
        } else if (e == KEY_DOWN) {
            r = static_cast<int16_t>(r == rows - 1 ? 0 : r + 1);
        } else if (e == KEY_RIGHT) {
            c = static_cast<int16_t>(c == columns - 1 ? 0 : c + 1);
        } else {
            c = static_cast<int16_t>(c == 0 ? columns - 1 : c - 1);
        }
        const Point p = item_point(w, colw, c, r);
        mouse_x = p.x;
        mouse_y = p.y;
        mouse_set_position(p.x, p.y);
    }
    unregister_zones(zones);
    pc98::dos_free(zones);
    return result;
}
