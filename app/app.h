// The editor: program entry and main loop, the slot menu, the slot editor with its
// three windows and its load and save (the slot files themselves are save/'s), the message and confirmation boxes, the weapon
// table editor and the item and expansion switches.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "input/input.h"
#include "pc98/pc98.h"
#include "save/save.h"

// ---- State --------------------------------------------------------------------------------------------
extern const uint8_t desktop_tile[128];
extern const uint8_t title_text[];

struct AppState {
    AppState();   // builds weapon_fields (state.cpp)
    int16_t current_slot = 0;
    SaveImage loaded_image = {};
    SaveImage working_image = {};
    // The weapon editor's value texts (3 characters and a NUL per row), its field table
    // as built, and the pristine copy that every pass after the first starts from.
    uint8_t power_text[9][4] = {};
    uint8_t ammo_text[9][4] = {};
    uint8_t consumption_text[9][4] = {};
    FieldDesc weapon_fields[27];
    FieldDesc weapon_fields_pristine[27] = {};
    uint16_t weapon_fields_saved = 0;
};
extern AppState app_state;
inline constexpr auto& current_slot = app_state.current_slot;
inline constexpr auto& loaded_image = app_state.loaded_image;
inline constexpr auto& working_image = app_state.working_image;
inline constexpr auto& power_text = app_state.power_text;
inline constexpr auto& ammo_text = app_state.ammo_text;
inline constexpr auto& consumption_text = app_state.consumption_text;
inline constexpr auto& weapon_fields = app_state.weapon_fields;
inline constexpr auto& weapon_fields_pristine = app_state.weapon_fields_pristine;
inline constexpr auto& weapon_fields_saved = app_state.weapon_fields_saved;

// Puts every static of the layer back to its value at program load.
void app_reset();
// Puts every static of the program, all layers of the toolkit included, back to its
// value at program load: what a test, a benchmark or a fuzz run calls before it starts
// the program afresh on a new machine.
void program_reset();

// ---- Program entry and main loop ----------------------------------------------------------------
int zkedit_main();   // the program entry: returns after the display layer is shut down
void draw_desktop();
int16_t run_slot_menu();

// ---- Slot files and the slot editor -------------------------------------------------------------
int16_t load_slot(int16_t slot, SaveImage* loaded, SaveImage* working);
int16_t save_slot(const uint8_t* slot_name, const uint8_t* backup_name,
                  const SaveImage* loaded, const SaveImage* working);
int16_t edit_slot();

// ---- Message and confirmation boxes -------------------------------------------------------------
int16_t show_message(const uint8_t* text);
int16_t confirm_exit();
int16_t confirm_save();

// ---- Editors ----------------------------------------------------------------------------------------------
void edit_weapons(Window* w, SaveImage* image);
void run_weapon_form(Window* w, SaveImage* image, int16_t count);
void switch_items(Window* w, SaveImage* image);
void switch_expansions(Window* w, SaveImage* image);
