#include "pc98/mouse_driver.h"

#include <algorithm>

#include "pc98/machine.h"

namespace pc98 {

namespace {

constexpr uint16_t PRESSED = 0xFFFF;

int16_t clamp_x(int x) { return static_cast<int16_t>(std::clamp(x, 0, SCREEN_W - 1)); }
int16_t clamp_y(int y) { return static_cast<int16_t>(std::clamp(y, 0, SCREEN_H - 1)); }

}  // namespace

void MouseDriver::move_to(int to_x, int to_y) {
    const int16_t nx = clamp_x(to_x), ny = clamp_y(to_y);
    if (nx == x && ny == y) return;
    x = nx;
    y = ny;
    changed = true;
}

void MouseDriver::set_button(bool left_button, bool down) {
    bool& button = left_button ? left : right;
    if (button == down) return;
    button = down;
    changed = true;
}

// INT 33h AX=0: the driver hides its pointer; no driver leaves AX at 0.
uint16_t mouse_driver_reset() {
    Machine& m = machine();
    m.enter();
    if (!m.mouse.installed) return 0;
    m.mouse.shown = false;
    return 0xFFFF;
}

// INT 33h AX=1
void mouse_driver_show() {
    Machine& m = machine();
    m.enter();
    if (!m.mouse.installed) return;
    ++m.mouse.show_calls;
    m.mouse.shown = true;
}

// INT 33h AX=2
void mouse_driver_hide() {
    Machine& m = machine();
    m.enter();
    if (!m.mouse.installed) return;
    ++m.mouse.hide_calls;
    m.mouse.shown = false;
}

// INT 33h AX=3. A read that finds nothing new means the program is waiting.
MouseRegs mouse_driver_read() {
    Machine& m = machine();
    m.enter();
    if (!m.mouse.changed) m.idle_if_drained(Machine::Poll::mouse);
    m.idle_hint = {};   // it was for this poll
    m.mouse.changed = false;
    if (!m.mouse.installed) return MouseRegs{};
    MouseRegs r;
    r.ax = m.mouse.left ? PRESSED : 0;
    r.bx = m.mouse.right ? PRESSED : 0;
    r.cx = static_cast<uint16_t>(m.mouse.x);
    r.dx = static_cast<uint16_t>(m.mouse.y);
    return r;
}

// INT 33h AX=4: CX and DX are signed screen coordinates, clamped to the screen.
void mouse_driver_set_position(uint16_t cx, uint16_t dx) {
    Machine& m = machine();
    m.enter();
    if (!m.mouse.installed) return;
    // The program has not read the new place yet: the next read must see it before the
    // host is asked for more input.
    m.mouse.move_to(static_cast<int16_t>(cx), static_cast<int16_t>(dx));
    m.mouse.set_by_program = true;   // an interactive host moves its own pointer there too
}

}  // namespace pc98
