// Text output in windows: the text position from a column and row of a window's cell
// grid, attributes and colours, strings, counted byte runs, blanks and formatted text,
// all through put_char; and the current window that the text cursor and set_colors
// act on.
#include <cstdarg>
#include <cstdio>

#include "display/display.h"
#include "text/sjis.h"

void set_root_window(int16_t cell_w, int16_t cell_h) {
    root_window = Window{};
    root_window.x = 0;
    root_window.y = 0;
    root_window.cell_w = cell_w;
    root_window.cell_h = cell_h;
    root_window.cols = int16_t(640 / cell_w);
    root_window.rows = int16_t(400 / cell_h);
    root_window.width = 640;
    root_window.height = 400;
    root_window.shadow = 0;
    root_window.fg = text_fg;
    root_window.bg = text_bg;
    root_window.next = nullptr;
    root_window.attr = 0;
    root_window.title_h = 0;
    set_text_position(&root_window, 0, 0);
}

void set_text_position(Window* w, int16_t col, int16_t row) {
    if (w != &root_window) col = int16_t(col + 1);   // column 0 is one cell in from the edge
    current_window = w;
    w->cur_x = int16_t(w->x + col * w->cell_w);
    const int centring = (w->cell_h - 16) / 2;
    w->cur_y = int16_t(w->y + w->title_h + row * w->cell_h + (centring > 0 ? centring : 0));
}

void update_attr(Window* w, uint16_t value, int16_t op) {
    switch (op) {
    case ATTR_CLEAR: w->attr = uint16_t(w->attr & ~value); break;
    case ATTR_SET: w->attr = uint16_t(w->attr | value); break;
    case ATTR_TOGGLE: w->attr = uint16_t(w->attr ^ value); break;
    case ATTR_ASSIGN: w->attr = value; break;
    default: break;
    }
}

void put_string(Window* w, const uint8_t* text) {
    for (text = screen_words(text); *text != 0; ++text) put_char(w, *text);
}

void put_string_at(Window* w, int16_t col, int16_t row, const uint8_t* text) {
    set_text_position(w, col, row);
    put_string(w, text);
}

void put_bytes_at(Window* w, int16_t col, int16_t row, const uint8_t* data, int16_t n) {
    set_text_position(w, col, row);
    if (sjis_byte_type(data, int16_t(n - 1)) == 1) --n;
    for (int16_t i = 0; i < n; ++i) put_char(w, data[i]);
}

void put_blanks_at(Window* w, int16_t col, int16_t row, int16_t count) {
    set_text_position(w, col, row);
    for (int16_t i = 0; i < count; ++i) put_char(w, 0x20);
}

void print_at(Window* w, int16_t col, int16_t row, const char* format, ...) {
    char buffer[86];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (length < 0) return;
    auto* text = reinterpret_cast<uint8_t*>(buffer);
    // A text cut to fit must not end in half a double-byte character: that lead byte
    // would pair with whatever byte is drawn next.
    if (length >= int(sizeof buffer) &&
        sjis_byte_type(text, int16_t(sizeof buffer - 2)) == 1)
        text[sizeof buffer - 2] = 0;
    put_string_at(w, col, row, text);
}

void set_colors(int16_t fg, int16_t bg) {
    if (fg != -1) {
        current_window->fg = fg;
        text_fg = fg;
    }
    if (bg != -1) {
        current_window->bg = bg;
        text_bg = bg;
    }
}

void set_window_colors(Window* w, int16_t fg, int16_t bg) {
    if (fg != -1) w->fg = fg;
    if (bg != -1) w->bg = bg;
    if (w == &root_window) {
        text_fg = w->fg;
        text_bg = w->bg;
    }
}

int16_t sjis_byte_type(const uint8_t* data, int16_t i) {
    if (i < 0) return -1;
    int16_t type = 0;
    for (int j = 0; j <= i; ++j) {  // int: j must pass i = 32767
        const uint8_t b = data[j];
        if (b == 0) return -1;
        if (type == 1)
            type = text::is_sjis_trail(b) ? 2 : -1;
        else
            type = text::is_sjis_lead(b) ? 1 : 0;
    }
    return type;
}
