// The editor: program entry and main loop, the save image and its ten slot files, the
// slot editor with its three windows, the message and confirmation boxes, the weapon
// table editor and the item and expansion switches.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "input/input.h"
#include "platform/pc98.h"

// ---- Save image ----------------------------------------------------------------------------------
#pragma pack(push, 1)
struct WeaponRecord {
    uint8_t name[23];     // Shift-JIS, NUL within the field; first byte 0: no weapon
    uint8_t suffix[5];    // second text shown after the name
    int16_t power;        // little-endian on disk, as on the PC-98
    int16_t ammo;
    int16_t consumption;
    uint8_t rest[27];     // not interpreted
};
struct SaveImage {
    uint8_t head[128];
    WeaponRecord weapons[9];
    uint8_t gap[17];
    uint8_t item_flags[16];
    uint8_t expansions[4];
    uint8_t tail[1612];
};
#pragma pack(pop)
static_assert(sizeof(WeaponRecord) == 61);
static_assert(offsetof(WeaponRecord, power) == 28);
static_assert(offsetof(WeaponRecord, ammo) == 30);
static_assert(offsetof(WeaponRecord, consumption) == 32);
static_assert(sizeof(SaveImage) == 2326);
static_assert(offsetof(SaveImage, weapons) == 128);
static_assert(offsetof(SaveImage, item_flags) == 694);
static_assert(offsetof(SaveImage, expansions) == 710);

constexpr size_t SAVE_IMAGE_SIZE = sizeof(SaveImage);

// ---- State --------------------------------------------------------------------------------------------
extern const uint8_t* const slot_names[10];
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
// What became of a slot file operation; only load_slot and save_slot show it to the user.
enum class SlotError : int16_t {
    done,
    not_found,            // no slot file of that name in the current directory or on PATH
    not_opened,           // found, but it cannot be opened (read-only, for writing)
    too_short,            // the file ends before the whole image is read
    read_failed,
    backup_not_created,
    backup_not_written,   // the slot file is not touched
    slot_not_opened,      // the backup is written; the slot file is not in the current directory
    slot_not_written,
};
// The slot's file as the editor finds it: the DOS name in the current directory, else
// the path in the first PATH folder that has it; empty when there is none.
std::string find_slot_file(int16_t slot);
// Reads the whole image of the slot's file (found as above, opened with `mode`) into
// `image`; on any failure `image` is left as it was.
SlotError read_slot_file(int16_t slot, SaveImage* image, pc98::OpenMode mode);
// The save: `loaded` into the backup file, then `working` into the slot file (current
// directory only), each written whole and flushed, in that order.
SlotError write_slot_files(const uint8_t* slot_name, const uint8_t* backup_name,
                           const SaveImage* loaded, const SaveImage* working);
// The slot's backup name, its name with "old" in place of the extension (SAVE0.old), in
// a 10-byte field filled with NUL bytes.
void make_backup_name(int16_t slot, uint8_t name[10]);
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
// What the two switches write when they end set.
void set_all_items(SaveImage* image);
void set_all_expansions(SaveImage* image);
