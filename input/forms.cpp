// Forms of linked entry fields, and the numeric field: digits and signs typed into a
// private buffer, converted and stored right-aligned in the field's text when the user
// confirms or leaves the field upwards or downwards.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "display/display.h"
#include "input/field_edit.h"
#include "input/input.h"

namespace {

// The typed text and the re-formatted number are held in buffers of this size, the
// terminator included.
constexpr int ENTRY_SIZE = 40;

// A numeric field fits those buffers when its width is at most 39 and, with decimals,
// width plus decimals is at most 38 (room for the point and the terminator).
bool numeric_field_fits(int16_t width, uint16_t decimals) {
    if (width < 0 || width > ENTRY_SIZE - 1) return false;
    return decimals == 0 || width + static_cast<int>(decimals) <= ENTRY_SIZE - 2;
}

bool all_blank(const uint8_t* data, int16_t n) {
    for (int16_t i = 0; i < n; ++i)
        if (data[i] != ' ') return false;
    return true;
}

bool numeric_character(KeyCode e) {
    return e == '+' || e == '-' || e == '.' || (e >= '0' && e <= '9');
}

}  // namespace

void reformat_number(const uint8_t* typed, uint8_t* text, int16_t width, uint16_t decimals) {
    if (width <= 0) return;
    // Only the first 39 typed bytes fit the string; a field that wide is refused before
    // anything is typed, so this matters only to callers outside the forms.
    char typed_string[ENTRY_SIZE];
    const int n = width < ENTRY_SIZE - 1 ? width : ENTRY_SIZE - 1;
    std::memcpy(typed_string, typed, static_cast<size_t>(n));
    typed_string[n] = '\0';

    char format[32];
    std::snprintf(format, sizeof format, "%%%d.%dlf", static_cast<int>(width),
                  static_cast<int>(decimals));
    // Text that holds no number is 0 (some C libraries read a lone "-" as -0).
    char* end = nullptr;
    double value = std::strtod(typed_string, &end);
    if (end == typed_string) value = 0;

    // The formatted text is at least width characters; snprintf cuts anything past the
    // buffer, which lies beyond the characters that are copied.
    char formatted[ENTRY_SIZE];
    std::snprintf(formatted, sizeof formatted, format, value);
    const size_t length = std::strlen(formatted);
    const size_t count = static_cast<size_t>(width) < length ? static_cast<size_t>(width) : length;
    std::memcpy(text, formatted, count);
}

KeyCode numeric_field(Window* w, uint8_t* text, int16_t col, int16_t row, int16_t width,
                      uint16_t decimals, uint16_t flags) {
    // A field too wide for the entry buffers is refused rather than written past them;
    // KEY_ESC makes a form and its callers leave.
    if (!numeric_field_fits(width, decimals)) {
        beep();
        return KEY_ESC;
    }

    const uint16_t saved_attr = field_begin(w, text, col, row, width, flags);

    uint8_t entry_buffer[ENTRY_SIZE];
    std::memset(entry_buffer, ' ', sizeof entry_buffer);
    int16_t p = 0;

    static const uint8_t erase_back[] = {0x08, 0x20, 0x08, 0x00};
    KeyCode e = 0;
    for (bool done = false; !done;) {
        set_text_position(w, col + p, row);
        e = wait_event(w, 1);
        switch (e) {
        case KEY_BS:
            if (p > 0) {
                put_string(w, erase_back);
                --p;
                entry_buffer[p] = ' ';
            }
            break;
        case KEY_HOME:
            p = 0;
            break;
        case KEY_CLR:
            std::memset(text, ' ', static_cast<size_t>(width));
            std::memset(entry_buffer, ' ', static_cast<size_t>(width));
            put_blanks_at(w, col, row, width);
            p = 0;
            break;
        case KEY_ENTER:
        case KEY_ESC:
        case KEY_UP:
        case KEY_DOWN:
        case MOUSE_SELECT:
        case MOUSE_CANCEL:
            if (p > 0 && !all_blank(entry_buffer, width))
                reformat_number(entry_buffer, text, width, decimals);
            done = true;
            break;
        case KEY_RIGHT:
            if (p + 1 < width)
                ++p;
            else if (!(flags & FIELD_STAY))
                done = true;
            break;
        case KEY_LEFT:
            if (p > 0)
                --p;
            else if (!(flags & FIELD_STAY))
                done = true;
            break;
        default:
            if (numeric_character(e) && p < width) {
                put_char(w, static_cast<uint8_t>(e));
                entry_buffer[p] = static_cast<uint8_t>(e);
                ++p;
            } else {
                beep();
            }
            break;
        }
    }

    put_bytes_at(w, col, row, text, width);
    field_end(w, text, width, flags, saved_attr);
    return e;
}

KeyCode form_run(Window* w, FieldDesc* fields, int16_t first, HotZone* zones,
                 int16_t colour) {
    register_zones(w, zones, colour);
    int16_t i = first;
    KeyCode e = 0;
    for (bool done = false; !done;) {
        const FieldDesc& f = fields[i];
        e = f.decimals == FIELD_TEXT
                ? text_field(w, f.text, f.col, f.row, f.width, f.flags)
                : numeric_field(w, f.text, f.col, f.row, f.width, f.decimals, f.flags);

        int16_t link = -1;
        switch (e) {
        case KEY_ENTER:
            if (f.next == -1)
                done = true;
            else
                i = f.next;
            break;
        case KEY_UP:
        case KEY_DOWN:
        case KEY_LEFT:
        case KEY_RIGHT:
            link = e == KEY_UP ? f.up : e == KEY_DOWN ? f.down : e == KEY_LEFT ? f.left : f.right;
            if (link == -1)
                beep();
            else
                i = link;
            break;
        case MOUSE_SELECT:
            if (hovered_zone != -1) i = hovered_zone;
            break;
        case KEY_ESC:
        case MOUSE_CANCEL:
            done = true;
            break;
        default:
            beep();
            break;
        }
    }
    unregister_zones(zones);
    return e;
}
