// The statics of the display layer with their load-time values, and display_reset,
// which puts them back (a test or a host starting the program afresh).
#include <cstring>

#include "display/display.h"

int16_t plane_count = 3;
uint8_t* plane_table[4] = {};
uint8_t font_buffer[4096] = {};
Window root_window;
Window* current_window = &root_window;
int16_t text_fg = 7, text_bg = 0;
uint8_t pending_lead = 0;
uint8_t lio_area[0x1300] = {};

void display_reset() {
    plane_count = 3;
    for (auto& p : plane_table) p = nullptr;
    std::memset(font_buffer, 0, sizeof font_buffer);
    root_window = Window{};
    current_window = &root_window;
    text_fg = 7;
    text_bg = 0;
    pending_lead = 0;
    std::memset(lio_area, 0, sizeof lio_area);
}
