// Start-up and shutdown of the toolkit, above input and below the program: display_start
// takes the screen, the console's key strings, the fonts, the mouse and EMS over and
// sets up the root window (a missing mouse driver or a plane count other than 3 or 4
// ends the program with a console message); display_stop releases every window still
// open and hands all of it back as it was found.
#pragma once

#include <cstdint>

#include "display/display.h"
#include "pc98/pc98.h"

struct StartupState {
    uint8_t saved_keys[pc98::KEY_STRINGS_SIZE] = {};   // the console's key strings found
    uint8_t saved_glyph[34] = {};                      // user character 765Dh as found
};
extern StartupState startup_state;
inline constexpr auto& saved_keys = startup_state.saved_keys;
inline constexpr auto& saved_glyph = startup_state.saved_glyph;

// Puts every static of the layer back to its value at program load (tests, hosts).
void startup_reset();

void display_start(int16_t cell_w, int16_t cell_h, uint16_t convention,
                   const char* font_name, int16_t planes);
void display_stop();
// The root window over the whole screen as the current window, the pointer centred, and
// user character 765Dh defined (its former pattern kept in saved_glyph).
void init_root_window(int16_t cell_w, int16_t cell_h);

// The console's key strings in the INT DCh layout: F1-F10 then SHIFT+F1-F10 in 16-byte
// slots, then ROLL UP, ROLL DOWN, INS, DEL, up, left, right, down, HOME CLR, HELP and
// SHIFT+HOME CLR in 6-byte slots, each holding the key's bytes, zero-filled.
struct KeyStrings {
    uint8_t function_keys[20][16];
    uint8_t edit_keys[11][6];
};
static_assert(sizeof(KeyStrings) == pc98::KEY_STRINGS_SIZE);
extern const KeyStrings key_table;
extern const uint8_t user_glyph[34];
