// Window frames: the title frame (striped title band, outlines, bevel, drop shadow),
// the dialog frame (halftone band and raised edge), and boxes in window coordinates.
#include <cstring>
#include <string>

#include "display/display.h"
#include "wm/wm.h"

namespace {

// A two-row LIO tile, one byte per plane and row. Tile fills are anchored to the screen
// (line y takes tile row y mod 2), so the row meant for the window's top line goes
// where that line's parity puts it: the pattern then has the same phase relative to
// every window's top-left corner.
struct Tile {
    uint8_t bytes[8] = {};
    uint8_t length() const { return static_cast<uint8_t>(2 * plane_count); }
};

Tile make_tile(int16_t top, uint8_t top_row[4], uint8_t other_row[4]) {
    Tile tile;
    const int first = (top & 1) == 0 ? 0 : plane_count;
    const int second = plane_count - first;
    for (int i = 0; i < plane_count; ++i) {
        tile.bytes[first + i] = top_row[i];
        tile.bytes[second + i] = other_row[i];
    }
    return tile;
}

uint8_t colour_byte(int16_t colour) { return static_cast<uint8_t>(colour); }

void box(int x1, int y1, int x2, int y2, int16_t colour, uint8_t kind) {
    lio_line(static_cast<int16_t>(x1), static_cast<int16_t>(y1), static_cast<int16_t>(x2),
             static_cast<int16_t>(y2), colour_byte(colour), kind, 0, 0, 0, nullptr);
}

constexpr uint8_t LINE = 0;
constexpr uint8_t OUTLINE = 1;
constexpr uint8_t FILLED = 2;

}  // namespace

void draw_title_frame(Window* w, const uint8_t* title, int16_t title_colour,
                      int16_t text_colour, int16_t face_colour, int16_t second_colour) {
    const int x0 = w->x, y0 = w->y;
    const int x1 = w->x + w->width - 1, y1 = w->y + w->height - 1;
    const int s = w->shadow, th = w->title_h;

    uint8_t face_row[4], second_row[4];
    for (int i = 0; i < 4; ++i) {
        face_row[i] = (face_colour >> i) & 1 ? 0xFF : 0x00;
        second_row[i] = (second_colour >> i) & 1 ? 0xFF : 0x00;
    }
    const Tile tile = make_tile(w->y, face_row, second_row);

    if (s > 0) {
        box(x0, y0, x1 - s, y1 - s, face_colour, FILLED);
        box(x0 + s, y1 - s + 1, x1, y1, second_colour, FILLED);
        box(x1 - s + 1, y0 + s, x1, y1, second_colour, FILLED);
    } else {
        box(x0, y0, x1, y1, face_colour, FILLED);
    }

    const uint16_t kept_attr = w->attr;
    w->attr = 0;
    // A title drawn in other words (set_screen_words) is centred as those words, without
    // the blanks that pad them to the title's own length.
    std::string other;
    if (const uint8_t* drawn = screen_words(title); drawn != title) {
        other = reinterpret_cast<const char*>(drawn);
        while (!other.empty() && other.back() == ' ') other.pop_back();
        title = reinterpret_cast<const uint8_t*>(other.c_str());
    }
    const auto n = static_cast<int16_t>(std::strlen(reinterpret_cast<const char*>(title)));
    const int ty = y0 + (th - 16) / 2;
    w->cur_x = static_cast<int16_t>(x0 + ((w->cols - n - s / 8) / 2 - 1) * w->cell_w);
    w->cur_y = static_cast<int16_t>(ty);
    lio_line(static_cast<int16_t>(x0 + 3), static_cast<int16_t>(ty),
             static_cast<int16_t>(x1 - s - 3), static_cast<int16_t>(ty + 15),
             colour_byte(face_colour), FILLED, 2, 0, tile.length(), tile.bytes);
    set_window_colors(w, title_colour, face_colour);
    put_char(w, 0x20);
    put_string(w, title);
    put_char(w, 0x20);
    w->attr = kept_attr;

    int16_t e = 0;
    if (face_colour & 8)
        e = 8;
    else if (face_colour != 0)
        e = static_cast<int16_t>(face_colour | 8);

    box(x0, y0, x1 - s, y1 - s, second_colour, OUTLINE);
    const int r = s > 0 ? s - 1 : 0;
    box(x0 + 3, y0 + th - 2, x0 + 3, y1 - r - 5, e, LINE);
    box(x0 + 4, y0 + th - 2, x1 - r - 5, y0 + th - 2, e, LINE);
    box(x0 + 4, y0 + th - 1, x1 - r - 4, y1 - r - 4, second_colour, OUTLINE);
    if (s == 0) {
        box(x0 + 1, y1 - 1, x1 - 1, y1 - 1, e, LINE);
        box(x1 - 1, y0 + 1, x1 - 1, y1 - 2, e, LINE);
    }
    set_window_colors(w, text_colour, -1);
}

void draw_dialog_frame(Window* w, int16_t text_colour, int16_t background,
                       int16_t frame_colour) {
    const int x0 = w->x, y0 = w->y;
    const int x2 = w->x + w->width - 3, y2 = w->y + w->height - 3;
    const int t = w->title_h;

    uint8_t row_a[4], row_b[4];
    for (int i = 0; i < 4; ++i) {
        const bool lit = (frame_colour >> i) & 1;
        row_a[i] = lit ? 0xFF : 0xAA;
        row_b[i] = lit ? 0xFF : 0x55;
    }
    const Tile tile = make_tile(w->y, row_a, row_b);

    lio_line(static_cast<int16_t>(x0), static_cast<int16_t>(y0), static_cast<int16_t>(x2),
             static_cast<int16_t>(y2), colour_byte(frame_colour), FILLED, 1,
             static_cast<uint16_t>(background), 0, nullptr);
    box(x0 + t, y0 + t, x2 - t, y2 - t, frame_colour, OUTLINE);
    lio_paint_tile(static_cast<int16_t>(x0 + 1), static_cast<int16_t>(y0 + 1), tile.length(),
                   tile.bytes, colour_byte(frame_colour));
    if ((frame_colour & 8) == 0) {
        frame_colour = static_cast<int16_t>(frame_colour | 8);
        box(x0, y0, x2, y2, frame_colour, OUTLINE);
    }
    // The raised edge: one-pixel-high and one-pixel-wide box outlines.
    box(x0, y2 + 1, x2 + 1, y2 + 1, frame_colour, OUTLINE);
    box(x0, y2 + 2, x2 + 2, y2 + 2, 0, OUTLINE);
    box(x2 + 1, y0, x2 + 1, y2, frame_colour, OUTLINE);
    box(x2 + 2, y0, x2 + 2, y2 + 1, 0, OUTLINE);
    set_window_colors(w, text_colour, background);
}

void window_box(Window* w, int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour,
                uint8_t kind, uint8_t style, uint16_t pattern, uint8_t tile_len,
                const uint8_t* tile) {
    lio_line(static_cast<int16_t>(x1 + w->x), static_cast<int16_t>(y1 + w->y),
             static_cast<int16_t>(x2 + w->x), static_cast<int16_t>(y2 + w->y), colour, kind,
             style, pattern, tile_len, tile);
}
