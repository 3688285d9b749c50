// The save record and the slot files, without any UI: the 2326-byte image a slot file
// holds, the ten slot names, finding, reading and writing slot files as the editor's
// save does (backup first), the backup's name, and what the item and expansion switches
// write. Results: SlotError says what became of a file operation; nothing is shown.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "pc98/pc98.h"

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

// ---- Slot names ---------------------------------------------------------------------------------
// SAVE0.ZKN ... SAVE9.ZKN, each 9 characters and a NUL in a 10-byte field.
extern const uint8_t* const slot_names[10];
// The slot's file name, SAVE3.ZKN for 3.
std::string slot_name(int slot);
// 0-9 for "3" or a slot file name in any case ("SAVE3.ZKN", "save3.zkn"); -1 otherwise.
int parse_slot(const std::string& text);
// Whether a file name is a slot's backup, SAVE0.old to SAVE9.old in any case. (Both read
// names with slot_file_of, slot_file.h.)
bool is_backup_name(const std::string& name);

// ---- Slot files ---------------------------------------------------------------------------------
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
// How many of the ten slot files the current directory itself holds (PATH not looked at).
int slot_files_here();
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
// ---- Switch values ------------------------------------------------------------------------------
// What the item and expansion switches write when they end set.
void set_all_items(SaveImage* image);
void set_all_expansions(SaveImage* image);
