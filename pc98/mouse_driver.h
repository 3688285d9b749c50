// The PC-98 mouse driver reached through INT 33h in NEC's convention: AX=0 reset (AX
// FFFFh when installed, 0 when not), 1 show, 2 hide, 3 read (CX x, DX y, AX left, BX
// right; FFFFh pressed, 0 released), 4 set position. The pointer is clamped to the
// screen; the host draws it over the picture while it is shown, never into VRAM.
#pragma once

#include <cstdint>

namespace pc98 {

struct MouseDriver {
    bool installed = true;
    int16_t x = 320, y = 200;
    bool left = false, right = false;
    bool shown = false;
    bool changed = false;   // the host moved it or changed a button since the last read
    bool set_by_program = false;   // function 4 placed it since the host last looked
    uint32_t show_calls = 0, hide_calls = 0;   // driver calls, for tests

    // Host side.
    void move_to(int x, int y);     // clamped to 0..639, 0..399
    void set_button(bool left_button, bool down);
};

}  // namespace pc98
