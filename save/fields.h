// The save record's fields, one row each, in the order of the image: what a field is
// called (the key the verbs take, its member in a dump's JSON, the word the screen shows
// for it), where it lies (offset and width; a weapon's fields once per entry) and what it
// holds (its type and range). The verbs make get, set, diff, dump, the JSON document and
// the keys of their help from it. The weapon form (app/) keeps its own table of columns.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "save/save.h"

enum class FieldType : uint8_t {
    bytes,   // bytes the editor does not interpret, shown in hex
    name,    // a weapon's name: Shift-JIS text up to a NUL, padded with blanks; its first
             // byte 0 means the entry holds no weapon
    text,    // Shift-JIS text up to a NUL within the field, padded with blanks
    int16,   // a little-endian signed number
    byte,    // a number 0-255
    all,     // a whole run of the bytes above as one, set to what the editor's switch writes
};

struct SaveField {
    // The key: "N" stands for a weapon entry, 1-9 ("weapons.N.power"), "K" for an index
    // from 0 ("items.K"); the bytes the editor does not interpret are an area by this name.
    const char* key;
    FieldType type;
    uint16_t offset;          // in the image, of the first entry or index
    uint16_t width;           // bytes of one
    uint16_t count = 1;       // entries or indexes
    uint16_t stride = 0;      // bytes from one entry or index to the next
    int32_t min = 0, max = 0; // a number's range
    // In the JSON document: a member of the top level, or of a weapon's object for the
    // fields of weapons.N; a name or text also as MEMBER_bytes in hex. "" for none.
    const char* member = "";
    const char8_t* word = u8"";   // what the screen calls it, as the glossary has it
    void (*set_all)(SaveImage*) = nullptr;   // all: what the switch writes
    // all: what dump says after the values when the run is as the switch writes it, and
    // when it is not ("" for nothing).
    const char* when_set = "";
    const char* when_not = "";
};

inline constexpr uint16_t WEAPON_ENTRIES = 9;
inline constexpr uint16_t WEAPON_STRIDE = sizeof(WeaponRecord);

inline constexpr std::array<SaveField, 13> SAVE_FIELDS = {{
    {"head", FieldType::bytes, 0, 128, 1, 0, 0, 0, "head"},
    {"weapons.N.name", FieldType::name, 128, 23, WEAPON_ENTRIES, WEAPON_STRIDE, 0, 0, "name", u8"名   称"},
    {"weapons.N.suffix", FieldType::text, 151, 5, WEAPON_ENTRIES, WEAPON_STRIDE, 0, 0, "suffix"},
    {"weapons.N.power", FieldType::int16, 156, 2, WEAPON_ENTRIES, WEAPON_STRIDE, INT16_MIN, INT16_MAX, "power",
     u8"破壊力"},
    {"weapons.N.ammo", FieldType::int16, 158, 2, WEAPON_ENTRIES, WEAPON_STRIDE, INT16_MIN, INT16_MAX, "ammo", u8"残弾"},
    {"weapons.N.consumption", FieldType::int16, 160, 2, WEAPON_ENTRIES, WEAPON_STRIDE, INT16_MIN, INT16_MAX,
     "consumption", u8"消費量"},
    {"weapons.N.rest", FieldType::bytes, 162, 27, WEAPON_ENTRIES, WEAPON_STRIDE, 0, 0, "rest"},
    {"gap", FieldType::bytes, 677, 17, 1, 0, 0, 0, "gap"},
    {"items.K", FieldType::byte, 694, 1, 16, 1, 0, 255, "items", u8"アイテム取得"},
    {"expansions.K", FieldType::byte, 710, 1, 4, 1, 0, 255, "expansions", u8"ﾘﾍﾟｱ,ｴﾈﾙｷﾞｰ,ｼｰﾙﾄﾞ,ﾒﾓﾘ"},
    {"tail", FieldType::bytes, 714, 1612, 1, 0, 0, 0, "tail"},
    {"items", FieldType::all, 694, 16, 1, 0, 0, 0, "items", u8"アイテム取得", set_all_items, "all set",
     "not all set"},
    {"expansions", FieldType::all, 710, 4, 1, 0, 0, 0, "expansions", u8"ﾘﾍﾟｱ,ｴﾈﾙｷﾞｰ,ｼｰﾙﾄﾞ,ﾒﾓﾘ",
     set_all_expansions, "all raised"},
}};

// The rows hold the record as save.h lays it out.
static_assert(SAVE_FIELDS[1].offset == offsetof(SaveImage, weapons) + offsetof(WeaponRecord, name));
static_assert(SAVE_FIELDS[2].offset == offsetof(SaveImage, weapons) + offsetof(WeaponRecord, suffix));
static_assert(SAVE_FIELDS[3].offset == offsetof(SaveImage, weapons) + offsetof(WeaponRecord, power));
static_assert(SAVE_FIELDS[4].offset == offsetof(SaveImage, weapons) + offsetof(WeaponRecord, ammo));
static_assert(SAVE_FIELDS[5].offset == offsetof(SaveImage, weapons) + offsetof(WeaponRecord, consumption));
static_assert(SAVE_FIELDS[6].offset == offsetof(SaveImage, weapons) + offsetof(WeaponRecord, rest));
static_assert(SAVE_FIELDS[7].offset == offsetof(SaveImage, gap));
static_assert(SAVE_FIELDS[8].offset == offsetof(SaveImage, item_flags));
static_assert(SAVE_FIELDS[9].offset == offsetof(SaveImage, expansions));
static_assert(SAVE_FIELDS[10].offset == offsetof(SaveImage, tail));

// Every byte of the image is in exactly one row that is no `all`, and each such row is in
// the image.
constexpr bool fields_cover_the_image() {
    std::array<uint8_t, sizeof(SaveImage)> owners{};
    for (const SaveField& f : SAVE_FIELDS) {
        if (f.type == FieldType::all) continue;
        for (size_t i = 0; i < f.count; ++i)
            for (size_t b = 0; b < f.width; ++b) {
                const size_t at = f.offset + i * f.stride + b;
                if (at >= owners.size() || owners[at]++ != 0) return false;
            }
    }
    for (const uint8_t n : owners)
        if (n != 1) return false;
    return true;
}
static_assert(fields_cover_the_image());

// Whether a row is one of a weapon's fields (its key "weapons.N.").
constexpr bool is_weapon_field(const SaveField& f) { return std::string_view(f.key).starts_with("weapons.N."); }

// The bytes of entry or index `i` of a row in `image`.
inline uint8_t* field_bytes(SaveImage& image, const SaveField& f, int i) {
    return reinterpret_cast<uint8_t*>(&image) + f.offset + size_t(i) * f.stride;
}
inline const uint8_t* field_bytes(const SaveImage& image, const SaveField& f, int i) {
    return reinterpret_cast<const uint8_t*>(&image) + f.offset + size_t(i) * f.stride;
}

// The rows of a weapon's fields, in the order of its record (they stand together).
constexpr std::span<const SaveField> weapon_fields() {
    size_t first = 0;
    while (!is_weapon_field(SAVE_FIELDS[first])) ++first;
    size_t end = first;
    while (end < SAVE_FIELDS.size() && is_weapon_field(SAVE_FIELDS[end])) ++end;
    return std::span<const SaveField>(SAVE_FIELDS).subspan(first, end - first);
}
// An entry's first field is its name, whose first byte says whether it holds a weapon.
static_assert(weapon_fields().size() == 6 && weapon_fields().front().offset == offsetof(SaveImage, weapons) &&
              weapon_fields().front().type == FieldType::name);

// The fields in the order of the image: `field(row)` for each row that is no weapon's and
// no `all`, and `weapons()` once where the weapon entries lie.
template <class Field, class Weapons>
void walk_fields(Field field, Weapons weapons) {
    for (const SaveField& f : SAVE_FIELDS) {
        if (f.type == FieldType::all) continue;
        if (!is_weapon_field(f))
            field(f);
        else if (&f == &weapon_fields().front())
            weapons();
    }
}

// Each entry or index of every field in the order of the image, as `visit(row, i)`.
template <class Visit>
void for_each_field(Visit visit) {
    walk_fields(
        [&](const SaveField& f) {
            for (int i = 0; i < f.count; ++i) visit(f, i);
        },
        [&] {
            for (int i = 0; i < WEAPON_ENTRIES; ++i)
                for (const SaveField& f : weapon_fields()) visit(f, i);
        });
}

// The `all` row over the same bytes as an indexed row (items over items.K); null if none.
constexpr const SaveField* whole_of(const SaveField& indexed) {
    for (const SaveField& f : SAVE_FIELDS)
        if (f.type == FieldType::all && f.offset == indexed.offset) return &f;
    return nullptr;
}
