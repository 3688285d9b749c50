// The text entry field: Shift-JIS text edited in place in the caller's buffer, with
// overwrite and insert modes, moves and deletion that keep double-byte characters
// whole, and for kanji fields an input strip across the bottom of the screen.
#include <cstring>

#include "display/display.h"
#include "input/field_edit.h"
#include "input/input.h"
#include "pc98/pc98.h"
#include "text/sjis.h"
#include "wm/wm.h"

namespace {

bool is_trail_at(const uint8_t* text, int16_t p) { return sjis_byte_type(text, p) == 2; }

// Opens the strip that covers the bottom text line of the screen, filled with colour 1;
// null when it cannot be opened.
Window* open_input_strip() {
    const int16_t h = root_window.cell_h;
    Window* strip = window_open(0, static_cast<int16_t>(400 - h), 80, 0, 8, h,
                                static_cast<int16_t>(h - 8), false);
    if (strip) window_box(strip, 0, 0, 639, static_cast<int16_t>(h - 1), 1, 2, 0, 0, 0, nullptr);
    return strip;
}

// Shows text[p .. width - 1] from the current output position. A lead byte left alone in
// the last position is not written, so that it cannot pair with later output.
void write_tail(Window* w, const uint8_t* text, int16_t p, int16_t width) {
    int16_t end = width;
    if (end > p && sjis_byte_type(text + p, static_cast<int16_t>(end - 1 - p)) == 1) --end;
    for (int16_t i = p; i < end; ++i) put_char(w, text[i]);
}

// Removes the byte at p, blanking the last byte of the field.
void remove_byte(uint8_t* text, int16_t p, int16_t width) {
    std::memmove(text + p, text + p + 1, static_cast<size_t>(width - 1 - p));
    text[width - 1] = ' ';
}

// Makes room for one byte at p; the last byte of the field drops out.
void open_byte(uint8_t* text, int16_t p, int16_t width) {
    std::memmove(text + p + 1, text + p, static_cast<size_t>(width - 1 - p));
}

bool is_control(uint8_t c) {
    const uint8_t low = c & 0x7F;
    return low < 0x20 || low == 0x7F;
}

}  // namespace

KeyCode text_field(Window* w, uint8_t* text, int16_t col, int16_t row, int16_t width,
                   uint16_t flags) {
    // The buffer has width bytes; a negative width describes no buffer at all.
    if (width < 0) {
        beep();
        return KEY_ESC;
    }

    const uint16_t saved_attr = field_begin(w, text, col, row, width, flags);

    Window* const strip = (flags & FIELD_KANJI) ? open_input_strip() : nullptr;
    if (strip) input_strip = strip;

    int16_t p = 0;
    bool insert = false;
    KeyCode e = 0;
    for (bool done = false; !done;) {
        set_text_position(w, col + p, row);
        cursor_wide = (p < width && text::is_sjis_lead(text[p])) ? 1 : 0;
        e = wait_event(w, 1);

        const uint8_t c = static_cast<uint8_t>(e & 0xFF);
        // The second byte of a double-byte character comes straight from the console.
        const bool pair = text::is_sjis_lead(c);
        const uint8_t t = pair ? pc98::dos_read_key() : 0;

        switch (e) {
        case KEY_CLR:
            std::memset(text, ' ', static_cast<size_t>(width));
            put_blanks_at(w, col, row, width);
            p = 0;
            continue;
        case KEY_HOME:
            p = 0;
            continue;
        case KEY_ENTER:
        case KEY_ESC:
        case KEY_UP:
        case KEY_DOWN:
        case MOUSE_SELECT:
        case MOUSE_CANCEL:
            done = true;
            continue;
        case KEY_INS:
            insert = !insert;
            cursor_top_line = insert ? 8 : 0;
            continue;
        case KEY_RIGHT:
            if (p + 1 < width) {
                ++p;
                if (is_trail_at(text, p)) ++p;
            } else if (!(flags & FIELD_STAY)) {
                done = true;
            }
            continue;
        case KEY_LEFT:
            if (p > 0) {
                --p;
                if (is_trail_at(text, p)) --p;
            } else if (!(flags & FIELD_STAY)) {
                done = true;
            }
            continue;
        case KEY_BS:
        case KEY_DEL:
            if (e == KEY_BS) {
                if (p == 0) continue;
                --p;
                put_char(w, 0x08);
                if (is_trail_at(text, p)) {
                    --p;
                    put_char(w, 0x08);
                }
            }
            if (p >= width) continue;
            if (text::is_sjis_lead(text[p])) remove_byte(text, p, width);
            remove_byte(text, p, width);
            write_tail(w, text, p, width);
            continue;
        default:
            break;
        }

        // A typed character: c, and t when it is a double-byte character.
        const int16_t room = pair ? width - 1 : width;
        if ((pair && !(flags & FIELD_KANJI)) || p >= room ||
            (!(flags & FIELD_KANJI) && is_control(c)) ||
            ((flags & FIELD_DIGITS) && !(e >= '0' && e <= '9'))) {
            beep();
            continue;
        }
        bool pad = false;
        if (insert) {
            if (text[width - 1] != ' ' || (pair && text[width - 2] != ' ')) {
                beep();
                continue;
            }
            open_byte(text, p, width);
            if (pair) open_byte(text, p, width);
        } else {
            // A single byte over the first half of a double-byte character, or a
            // double-byte character ending on the first half of the next one, leaves a
            // half character behind, which is blanked.
            pad = pair ? (!text::is_sjis_lead(text[p]) && text::is_sjis_lead(text[p + 1])) : text::is_sjis_lead(text[p]);
        }
        put_char(w, c);
        text[p++] = c;
        if (pair) {
            put_char(w, t);
            text[p++] = t;
        }
        if (pad && p < width) {
            put_char(w, ' ');
            text[p] = ' ';
        }
        if (insert) write_tail(w, text, p, width);
    }

    cursor_top_line = 0;
    cursor_wide = 0;
    if (strip) {
        window_close(strip);
        input_strip = nullptr;
    }
    field_end(w, text, width, flags, saved_attr);
    return e;
}
