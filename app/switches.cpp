// The item and expansion switches: a two-state line of text in its own window, flipped
// by the cursor keys or a left click and ended by ESC or a right click. Ending in the
// set state writes fixed values into the save image; ending unset writes nothing.
#include <cstring>

#include "app/app.h"
#include "display/display.h"

namespace {

// Runs one switch from state 0 and returns the state it ended in. Both texts have the
// same length, so each one replaces the other completely.
bool run_switch(Window* w, const uint8_t* unset_text, const uint8_t* set_text) {
    bool state = false;
    put_string_at(w, 0, 0, unset_text);
    for (;;) {
        switch (dialog_wait(w)) {
        case KEY_ESC:
        case MOUSE_CANCEL:
            return state;
        case MOUSE_SELECT:
        case KEY_UP:
        case KEY_DOWN:
            state = !state;
            put_string_at(w, 0, 0, state ? set_text : unset_text);
            break;
        default:
            break;
        }
    }
}

}  // namespace

void switch_items(Window* w, SaveImage* image) {
    if (run_switch(w, "設定しない　　"_sj, "すべて設定する"_sj)) set_all_items(image);
}

void switch_expansions(Window* w, SaveImage* image) {
    if (run_switch(w, "増設しない"_sj, "増設する　"_sj)) set_all_expansions(image);
}
