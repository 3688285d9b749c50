// The editor's statics: the slot chosen last, the two save images,
// the weapon editor's value texts and field tables. app_reset() puts them back to their
// values at program load, and program_reset() every layer's.
#include "app/app.h"
#include "display/display.h"
#include "startup/startup.h"
#include "wm/wm.h"

AppState app_state;

// Entries 0-8: power of rows 1-9; 9-17: ammunition; 18-26: consumption. Text, column,
// row, width, decimals, flags, then the links for ENTER, up, down, left, right.
AppState::AppState()
    : weapon_fields{
    {power_text[0], 33, 2, 3, 0, 0, 1, 8, 1, -1, 9},
    {power_text[1], 33, 3, 3, 0, 0, 2, 0, 2, -1, 10},
    {power_text[2], 33, 4, 3, 0, 0, 3, 1, 3, -1, 11},
    {power_text[3], 33, 5, 3, 0, 0, 4, 2, 4, -1, 12},
    {power_text[4], 33, 6, 3, 0, 0, 5, 3, 5, -1, 13},
    {power_text[5], 33, 7, 3, 0, 0, 6, 4, 6, -1, 14},
    {power_text[6], 33, 8, 3, 0, 0, 7, 5, 7, -1, 15},
    {power_text[7], 33, 9, 3, 0, 0, 8, 6, 8, -1, 16},
    {power_text[8], 33, 10, 3, 0, 0, 0, 7, 0, -1, 17},
    {ammo_text[0], 40, 2, 3, 0, 0, 10, 17, 10, 0, 18},
    {ammo_text[1], 40, 3, 3, 0, 0, 11, 9, 11, 1, 19},
    {ammo_text[2], 40, 4, 3, 0, 0, 12, 10, 12, 2, 20},
    {ammo_text[3], 40, 5, 3, 0, 0, 13, 11, 13, 3, 21},
    {ammo_text[4], 40, 6, 3, 0, 0, 14, 12, 14, 4, 22},
    {ammo_text[5], 40, 7, 3, 0, 0, 15, 13, 15, 5, 23},
    {ammo_text[6], 40, 8, 3, 0, 0, 16, 14, 16, 6, 24},
    {ammo_text[7], 40, 9, 3, 0, 0, 17, 15, 17, 7, 25},
    {ammo_text[8], 40, 10, 3, 0, 0, 9, 16, 9, 8, 26},
    {consumption_text[0], 46, 2, 3, 0, 0, 19, 26, 19, 9, -1},
    {consumption_text[1], 46, 3, 3, 0, 0, 20, 18, 20, 10, -1},
    {consumption_text[2], 46, 4, 3, 0, 0, 21, 19, 21, 11, -1},
    {consumption_text[3], 46, 5, 3, 0, 0, 22, 20, 22, 12, -1},
    {consumption_text[4], 46, 6, 3, 0, 0, 23, 21, 23, 13, -1},
    {consumption_text[5], 46, 7, 3, 0, 0, 24, 22, 24, 14, -1},
    {consumption_text[6], 46, 8, 3, 0, 0, 25, 23, 25, 15, -1},
    {consumption_text[7], 46, 9, 3, 0, 0, 26, 24, 26, 16, -1},
    {consumption_text[8], 46, 10, 3, 0, 0, 18, 25, 18, 17, -1},
} {}

void app_reset() { reset_state(app_state); }

void program_reset() {
    display_reset();
    wm_reset();
    input_reset();
    startup_reset();
    app_reset();
}
