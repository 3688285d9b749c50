// The mouse interface over the INT 33h driver. The system keeps one level of pointer
// state (pointer_shown) and never relies on the driver's own show/hide nesting, so a
// single mouse_hide always hides the pointer.
#include "display/display.h"
#include "input/input.h"

uint16_t mouse_reset() { return pc98::mouse_driver_reset(); }

void mouse_show() {
    if (pointer_shown) return;
    pc98::mouse_driver_show();
    pointer_shown = 1;
}

void mouse_hide() {
    if (!pointer_shown) return;
    pc98::mouse_driver_hide();
    pointer_shown = 0;
}

void mouse_read(int16_t* x, int16_t* y, uint16_t* left, uint16_t* right) {
    const pc98::MouseRegs regs = pc98::mouse_driver_read();
    *x = static_cast<int16_t>(regs.cx);
    *y = static_cast<int16_t>(regs.dx);
    *left = regs.ax;
    *right = regs.bx;
    if (mouse_convention != 0) {
        // Bit-mask convention: both buttons arrive as bits of BX.
        *left = (regs.bx & 1) ? 0xFFFF : 0;
        *right = (regs.bx & 2) ? 0xFFFF : 0;
    }
}

void mouse_set_position(int16_t x, int16_t y) {
    pc98::mouse_driver_set_position(static_cast<uint16_t>(x), static_cast<uint16_t>(y));
}
