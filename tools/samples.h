// Synthetic slot files for trying the editor and for its tests. Every weapon name, value
// and byte here is made up: none of it comes from the game or from a real save. The
// bytes the editor does not interpret are filled from a seeded pattern, so that a test
// sees any byte that a save changes.
//
// Compiled with -fexec-charset=CP932, so that the names are Shift-JIS as the game stores
// them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "save/save.h"

static_assert(sizeof("試") == 3, "sample names must be compiled to Shift-JIS");

namespace samples {

struct Weapon {
    const char* name;     // up to 22 columns; padded with blanks
    const char* suffix;   // up to 4 columns; padded with blanks
    int16_t power, ammo, consumption;
};

// Made-up weapons, in the order the sample slots hold them.
inline constexpr Weapon made_up_weapons[9] = {
    {"試作型パルス砲", "Mk.1", 120, 300, 2},
    {"重粒子ブラスター", "Mk.2", 250, 80, 5},
    {"誘導ミサイル", "改", 400, 24, 1},
    {"光子魚雷", "試作", 999, 6, 1},
    {"電磁バリア発生器", "Mk.3", 0, 100, 10},
    {"ナノ修復ユニット", "量産", 0, 50, 3},
    {"対空レーザー", "Ｒ", 90, 999, 1},
    {"衝撃波カノン", "Ｘ", 320, 40, 4},
    {"熱線照射装置", "Ω", 180, 120, 2},
};

// Every byte of the image from a seeded xorshift pattern.
inline void fill_pattern(SaveImage& image, uint32_t seed) {
    auto* bytes = reinterpret_cast<uint8_t*>(&image);
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < sizeof image; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        bytes[i] = static_cast<uint8_t>(x >> 8);
    }
}

// Copies text into a field of `columns` bytes, padded with blanks, then a NUL.
inline void put_padded(uint8_t* field, const char* text, size_t columns) {
    const size_t n = std::min(std::strlen(text), columns);
    std::memset(field, ' ', columns);
    std::memcpy(field, text, n);
    field[columns] = 0;
}

// A weapon as the game stores it: name in 22 columns, second text in 4, each with its
// NUL; the bytes after the three values are left as they are.
inline void set_weapon(WeaponRecord& record, const Weapon& weapon) {
    put_padded(record.name, weapon.name, sizeof record.name - 1);
    put_padded(record.suffix, weapon.suffix, sizeof record.suffix - 1);
    record.power = weapon.power;
    record.ammo = weapon.ammo;
    record.consumption = weapon.consumption;
}

// A save holding the first `weapons` made-up weapons, in the first entries; the other
// entries hold no weapon (first name byte 0, the rest of the pattern kept).
inline SaveImage make_image(uint32_t seed, int weapons) {
    SaveImage image;
    fill_pattern(image, seed);
    for (int i = 0; i < 9; ++i) {
        if (i < weapons)
            set_weapon(image.weapons[i], made_up_weapons[i]);
        else
            image.weapons[i].name[0] = 0;
    }
    for (size_t i = 0; i < sizeof image.item_flags; ++i) image.item_flags[i] = (i % 3) == 0;
    const uint8_t expansions[4] = {10, 20, 30, 40};
    std::memcpy(image.expansions, expansions, sizeof expansions);
    return image;
}

inline std::vector<uint8_t> bytes_of(const SaveImage& image) {
    const auto* p = reinterpret_cast<const uint8_t*>(&image);
    return {p, p + sizeof image};
}

inline bool write_file(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

inline std::vector<uint8_t> read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The sample slots: SAVE0 with three weapons, SAVE1 with all nine, SAVE2 with one and
// SAVE3 with none; SAVE4 to SAVE9 do not exist.
struct SampleSlot {
    const char* file;
    int weapons;
};
inline constexpr SampleSlot sample_slots[] = {
    {"SAVE0.ZKN", 3}, {"SAVE1.ZKN", 9}, {"SAVE2.ZKN", 1}, {"SAVE3.ZKN", 0}};

inline SaveImage sample_image(int slot) {
    return make_image(static_cast<uint32_t>(slot + 1), sample_slots[slot].weapons);
}

}  // namespace samples
