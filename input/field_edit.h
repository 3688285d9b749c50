// What the numeric and the text field share at their start and end: while a field runs
// every byte takes one cell (ATTR_WIDE cleared, the window's attribute put back after),
// FIELD_CLEAR blanks and shows the buffer first, FIELD_TERMINATE stores a 00h after it.
#pragma once

#include <cstdint>

#include "display/window.h"

// Returns the window's attribute as it was, for field_end.
uint16_t field_begin(Window* w, uint8_t* text, int16_t col, int16_t row, int16_t width,
                     uint16_t flags);
void field_end(Window* w, uint8_t* text, int16_t width, uint16_t flags, uint16_t saved_attr);
