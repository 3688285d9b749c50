// The event source (keys before buttons, one event per poll), the blink interrupt on
// vector 15h and the text cursor, a block inverted straight in graphics memory so that
// drawing and erasing it are the same operation.
#include "display/display.h"
#include "input/input.h"

namespace {
constexpr uint8_t CTRL_F = 0x06;   // prefix: the pair it starts yields nothing
constexpr uint16_t BLINK_PERIOD = 50;

// Tells the host, before a poll, when the wait next needs the timer: the tick that
// blinks the cursor while it is on (at once when a blink is waiting to be drawn), else
// none, so that a host may sleep until input comes.
void say_next_tick() {
    if (!cursor_enabled)
        pc98::idle_hint(pc98::IDLE_NO_TICK);
    else
        pc98::idle_hint(blink_tick ? 0 : static_cast<uint16_t>(BLINK_PERIOD - blink_count));
}

}  // namespace

KeyCode poll_event() {
    KeyCode result = 0;
    say_next_tick();
    if (pc98::dos_key_available()) {
        const uint8_t key = pc98::dos_read_key();
        if (key == CTRL_F)
            pc98::dos_read_key();
        else
            result = key;
    } else {
        uint16_t left = 0, right = 0;
        say_next_tick();
        mouse_read(&mouse_x, &mouse_y, &left, &right);
        // Only one change per poll: a right-button change waits for the next one.
        if ((left != 0) != (left_was_down != 0)) {
            if (left) result = MOUSE_SELECT;
            left_was_down = left;
        } else if ((right != 0) != (right_was_down != 0)) {
            if (right) result = MOUSE_CANCEL;
            right_was_down = right;
        }
    }
    cursor_step();
    return result;
}

void blink_interrupt() {
    if (++blink_count >= BLINK_PERIOD) {
        blink_count = 0;
        blink_tick = 1;
    }
    pc98::call_handler(saved_int15);
}

void cursor_step() {
    const bool invert = cursor_enabled ? blink_tick != 0 : cursor_drawn != 0;
    blink_tick = 0;
    if (!invert) return;
    if (!cursor_drawn) {
        cursor_drawn_x = current_window->cur_x;
        cursor_drawn_y = current_window->cur_y;
    }
    // Offsets stay inside the 64 KB plane segment, as they would on the machine.
    uint16_t offset = static_cast<uint16_t>((cursor_drawn_y + cursor_top_line) * 80 +
                                            cursor_drawn_x / 8);
    if (pointer_shown) pc98::mouse_driver_hide();
    for (int16_t line = cursor_top_line; line < 16; ++line) {
        for (int16_t k = 0; k < plane_count; ++k) {
            uint8_t* plane = plane_table[k];
            plane[offset] ^= 0xFF;
            if (cursor_wide) plane[static_cast<uint16_t>(offset + 1)] ^= 0xFF;
        }
        offset = static_cast<uint16_t>(offset + 80);
    }
    if (pointer_shown) pc98::mouse_driver_show();
    cursor_drawn = !cursor_drawn;
}

void cursor_on() {
    if (cursor_enabled) return;
    cursor_enabled = 1;
    pc98::disable_interrupts();
    cursor_step();
    pc98::enable_interrupts();
}

void cursor_off() {
    if (!cursor_enabled) return;
    cursor_enabled = 0;
    pc98::disable_interrupts();
    cursor_step();
    pc98::enable_interrupts();
}

void beep() {
    const uint8_t bel = 0x07;
    pc98::dos_write(&bel, 1);
}
