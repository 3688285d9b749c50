// The statics of the input layer and their reset to the values they have at program load.
#include "input/input.h"

int16_t mouse_x = 0, mouse_y = 0;
uint16_t pointer_shown = 0;
uint16_t left_was_down = 0, right_was_down = 0;
uint16_t cursor_enabled = 0, cursor_drawn = 0, cursor_wide = 0;
uint16_t blink_count = 0, blink_tick = 0;
int16_t cursor_drawn_x = 0, cursor_drawn_y = 0, cursor_top_line = 0;
ZoneList* zone_lists = nullptr;
int16_t hovered_zone = -1;
Window* input_strip = nullptr;
uint16_t mouse_convention = 0;
pc98::Vector saved_int15;

void input_reset() {
    mouse_x = 0;
    mouse_y = 0;
    pointer_shown = 0;
    left_was_down = 0;
    right_was_down = 0;
    cursor_enabled = 0;
    cursor_drawn = 0;
    cursor_wide = 0;
    blink_count = 0;
    blink_tick = 0;
    cursor_drawn_x = 0;
    cursor_drawn_y = 0;
    cursor_top_line = 0;
    zone_lists = nullptr;
    hovered_zone = -1;
    input_strip = nullptr;
    mouse_convention = 0;
    saved_int15 = pc98::Vector{};
}
