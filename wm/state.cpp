// Statics of the window manager: the window stack and the EMS mapping slots.
#include "wm/wm.h"

Window* window_stack = nullptr;
uint16_t ems_page_table[4][2] = {};

void wm_reset() {
    window_stack = nullptr;
    for (auto& entry : ems_page_table) {
        entry[0] = 0;
        entry[1] = 0;
    }
}
