// The weapon table editor: the list of the nine weapon entries of the save image, and a
// form of 27 numeric fields over the power, ammunition and consumption of the weapons
// present. Values the user changed are stored back when the form ends.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "display/display.h"

namespace {

constexpr int16_t ROWS = 9;

// Bytes of a text field up to its NUL or the end of the field. A lead byte at the end is
// kept: it pairs with the blank that follows it in the row, one invalid pair over two
// cells, so that the columns after it stay where they are.
int field_length(const uint8_t* text, size_t size) {
    return static_cast<int>(std::find(text, text + size, 0) - text);
}

// A value as its field shows it: "%3d", or "***" for a value that 3 characters cannot
// hold (the fields take -99 to 999).
void format_value(int16_t value, uint8_t* text) {
    if (value >= -99 && value <= 999)
        std::snprintf(reinterpret_cast<char*>(text), 4, "%3d", value);
    else
        std::memcpy(text, "***", 4);
}

// The decimal conversion of a field's text: leading white space, an optional sign, then
// digits up to the first other character; no digit gives 0. The low 16 bits are kept.
int16_t parse_value(const uint8_t* text, size_t size) {
    size_t i = 0;
    while (i < size && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < size && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    uint32_t value = 0;
    for (; i < size && text[i] >= '0' && text[i] <= '9'; ++i) value = value * 10 + (text[i] - '0');
    return static_cast<int16_t>(static_cast<uint16_t>(negative ? 0u - value : value));
}

bool present(const WeaponRecord& weapon) { return weapon.name[0] != 0; }

// Column 0, 1, 2: power, ammunition, consumption (fields of a packed record, so they
// are read and written by value).
int16_t value_of(const WeaponRecord& weapon, int column) {
    switch (column) {
    case 0: return weapon.power;
    case 1: return weapon.ammo;
    default: return weapon.consumption;
    }
}

void set_value(WeaponRecord& weapon, int column, int16_t value) {
    switch (column) {
    case 0: weapon.power = value; break;
    case 1: weapon.ammo = value; break;
    default: weapon.consumption = value; break;
    }
}

uint8_t* text_of(int column, int row) {
    switch (column) {
    case 0: return power_text[row];
    case 1: return ammo_text[row];
    default: return consumption_text[row];
    }
}

}  // namespace

void edit_weapons(Window* w, SaveImage* image) {
    put_string_at(w, 0, 1, "No.  名   称                    破壊力 残弾 消費量"_sj);
    int16_t count = 0;
    for (int16_t i = 0; i < ROWS; ++i) {
        const WeaponRecord& weapon = image->weapons[i];
        if (!present(weapon)) {
            print_at(w, 0, int16_t(i + 2), "%2d", i + 1);
            put_blanks_at(w, 2, int16_t(i + 2), 48);
            continue;
        }
        uint8_t values[3][4];
        for (int column = 0; column < 3; ++column)
            format_value(value_of(weapon, column), values[column]);
        char line[80] = {};
        std::snprintf(line, sizeof line, "%2d  %.*s %.*s  %s    %s   %s", i + 1,
                      field_length(weapon.name, sizeof weapon.name), weapon.name,
                      field_length(weapon.suffix, sizeof weapon.suffix), weapon.suffix,
                      values[0], values[1], values[2]);
        // A BS byte in a stored name would move the text back out of its row and its
        // window, onto a screen that closing the window does not repair: it is shown as
        // a blank (08h is never the second byte of a double-byte character).
        std::replace(line, line + sizeof line, '\b', ' ');
        put_string_at(w, 0, int16_t(i + 2), reinterpret_cast<const uint8_t*>(line));
        ++count;
    }
    run_weapon_form(w, image, count);
}

void run_weapon_form(Window* w, SaveImage* image, int16_t count) {
    if (weapon_fields_saved == 0) {
        std::memcpy(weapon_fields_pristine, weapon_fields, sizeof weapon_fields);
        weapon_fields_saved = 1;
    } else {
        std::memcpy(weapon_fields, weapon_fields_pristine, sizeof weapon_fields);
    }
    const int16_t n = count < 0 ? 0 : count > ROWS ? ROWS : count;
    // Nothing to edit: the form is not run and nothing is stored.
    if (n == 0) return;

    // Each column wraps between row 1 and row n.
    for (int16_t column = 0; column < 3; ++column) {
        const int16_t first = int16_t(ROWS * column);
        const int16_t last = int16_t(first + n - 1);
        weapon_fields[last].next = first;
        weapon_fields[last].down = first;
        weapon_fields[first].up = last;
    }

    // The texts as the form starts, to tell afterwards which ones the user changed. A row
    // without a weapon (save data with a gap) shows blank fields.
    uint8_t shown[3][ROWS][4];
    for (int16_t i = 0; i < n; ++i) {
        for (int column = 0; column < 3; ++column) {
            uint8_t* text = text_of(column, i);
            if (present(image->weapons[i]))
                format_value(value_of(image->weapons[i], column), text);
            else
                std::memcpy(text, "   ", 4);
            std::memcpy(shown[column][i], text, 4);
        }
    }

    KeyCode k;
    do k = form_run(w, weapon_fields, 0, nullptr, 4);
    while (k != KEY_ESC && k != MOUSE_CANCEL);

    // Only a text the user changed is converted, so a value the field could not show is
    // kept exactly; an entry without a weapon is never written.
    for (int16_t i = 0; i < n; ++i) {
        if (!present(image->weapons[i])) continue;
        for (int column = 0; column < 3; ++column) {
            const uint8_t* text = text_of(column, i);
            if (std::memcmp(text, shown[column][i], 3) != 0)
                set_value(image->weapons[i], column, parse_value(text, 3));
        }
    }
}
