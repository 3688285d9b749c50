// The start and end that the numeric and the text field share (see field_edit.h).
#include "input/field_edit.h"

#include <cstring>

#include "display/display.h"
#include "input/input.h"

uint16_t field_begin(Window* w, uint8_t* text, int16_t col, int16_t row, int16_t width,
                     uint16_t flags) {
    const uint16_t saved_attr = w->attr;
    update_attr(w, ATTR_WIDE, ATTR_CLEAR);
    if (flags & FIELD_CLEAR) {
        std::memset(text, ' ', static_cast<size_t>(width));
        put_bytes_at(w, col, row, text, width);
    }
    return saved_attr;
}

void field_end(Window* w, uint8_t* text, int16_t width, uint16_t flags, uint16_t saved_attr) {
    if (flags & FIELD_TERMINATE) text[width] = 0x00;
    update_attr(w, saved_attr, ATTR_ASSIGN);
}
