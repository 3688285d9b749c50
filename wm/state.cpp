// Statics of the window manager: the window stack, the EMS mapping slots and whether
// EMS was found.
#include "wm/wm.h"

Window* window_stack = nullptr;
uint16_t ems_page_table[4][2] = {};
uint16_t ems_available = 0;

void wm_reset() {
    window_stack = nullptr;
    for (auto& entry : ems_page_table) {
        entry[0] = 0;
        entry[1] = 0;
    }
    ems_available = 0;
}
