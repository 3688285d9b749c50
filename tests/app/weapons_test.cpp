// The weapon table editor: the list, the values typed into the form and stored back as
// 16-bit values, the links of the form cut to the number of weapons, the second pass,
// and save data the fields cannot show as it is (values out of range, texts without
// their NUL, entries with no weapon).
#include <cstring>

#include "app_fixture.h"
#include "support/difference.h"

namespace {

using test::Bytes;

class WeaponEditor : public test::EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        w = window_open(120, 48, 52, 12, 8, 18, 22, true);
        ASSERT_NE(w, nullptr);
        draw_title_frame(w, "== 現在の保有武器 (MAX.9) =="_sj, 0, 0, 7, 0);
        set_window_colors(w, 0, 7);
    }

    // Runs the editor on `image` with the steps queued so far.
    void edit(SaveImage& image) { edit_weapons(w, &image); }

    // The row is drawn as `line` would draw it: drawing it again changes nothing.
    void expect_row(int16_t row, const std::string& line) {
        const test::Planes now = screen();
        put_string_at(w, 0, row, reinterpret_cast<const uint8_t*>(line.c_str()));
        EXPECT_EQ(test::plane_difference(screen(), now), "") << "row " << row << " is not \"" << line << "\"";
    }

    // The pixels of a row's cells from column `col` to the window's edge, on every plane.
    std::vector<uint8_t> cells(int16_t row, int16_t col) {
        set_text_position(w, col, row);
        std::vector<uint8_t> bytes;
        for (const auto& plane : machine.vram.planes)
            for (int y = w->cur_y; y < w->cur_y + 16; ++y)
                for (int x = w->cur_x / 8; x < (w->x + w->width) / 8; ++x) bytes.push_back(plane[y * 80 + x]);
        return bytes;
    }

    static SaveImage with_values(SaveImage image, int entry, int16_t power, int16_t ammo,
                                 int16_t consumption) {
        image.weapons[entry].power = power;
        image.weapons[entry].ammo = ammo;
        image.weapons[entry].consumption = consumption;
        return image;
    }

    Window* w = nullptr;
};

constexpr const char* RIGHT3 = "\x1c\x1c\x1c";   // to the end of a field and out of it

TEST_F(WeaponEditor, ListsPresentWeaponsAndBlankRows) {
    SaveImage image = samples::make_image(5, 3);
    type("\x1b");
    edit(image);
    expect_row(1, "No.  名   称                    破壊力 残弾 消費量");
    expect_row(2, " 1  試作型パルス砲         Mk.1  120    300     2");
    expect_row(3, " 2  重粒子ブラスター       Mk.2  250     80     5");
    expect_row(4, " 3  誘導ミサイル           改    400     24     1");
    for (int16_t row = 5; row <= 10; ++row)
        expect_row(row, std::to_string(row - 1).insert(0, " ") + std::string(48, ' '));
    EXPECT_EQ(std::memcmp(power_text[0], "120", 4), 0);
    EXPECT_EQ(std::memcmp(consumption_text[2], "  1", 4), 0);
}

TEST_F(WeaponEditor, TypedValuesAreStoredAs16BitValues) {
    const SaveImage original = samples::make_image(5, 3);
    SaveImage image = original;
    type("-5\r");                 // power, row 1, then row 2
    type("1.6\x1b");              // power, row 2: rounded; ESC keeps the edit
    edit(image);
    type(std::string(RIGHT3) + "999\x1b");                    // ammunition, row 1
    edit(image);
    type(std::string(RIGHT3) + RIGHT3 + "\r-99\r-\x1b");      // consumption, rows 2 and 3
    edit(image);

    SaveImage expected = with_values(original, 0, -5, 999, original.weapons[0].consumption);
    expected = with_values(expected, 1, 2, original.weapons[1].ammo, -99);
    expected = with_values(expected, 2, original.weapons[2].power, original.weapons[2].ammo, 0);
    EXPECT_EQ(image_bytes(image), image_bytes(expected));
    EXPECT_EQ(int(image.weapons[0].power), -5);
    EXPECT_EQ(int(image.weapons[1].consumption), -99);
}

TEST_F(WeaponEditor, FieldsLeftWithoutTypingKeepTheirValues) {
    const SaveImage original = samples::make_image(6, 9);
    SaveImage image = original;
    type("\r\r\x1f\x1e\x1c\x1c\x1c\x1c\x1d");
    type("12\x1d\x1d\x1d");      // typed, then dropped by leaving sideways
    type("\x1b");
    edit(image);
    EXPECT_EQ(image_bytes(image), image_bytes(original));
}

TEST_F(WeaponEditor, MouseButtonsTakeTheTypedText) {
    SaveImage image = samples::make_image(5, 3);
    type("45");
    click(10, 10);                // stays in the field: the form has no zones
    type("\r7");
    click(10, 10, false);         // ends the editor as ESC does
    edit(image);
    EXPECT_EQ(int(image.weapons[0].power), 45);
    EXPECT_EQ(int(image.weapons[1].power), 7);
}

// The links of each column wrap between row 1 and the last row with a weapon.
struct CutCase {
    int16_t count;
};
class WeaponFormLinks : public WeaponEditor, public ::testing::WithParamInterface<CutCase> {};

TEST_P(WeaponFormLinks, EachColumnWrapsAtTheLastWeapon) {
    const int16_t n = GetParam().count;
    SaveImage image = samples::make_image(7, n);
    const SaveImage original = image;
    // ENTER n times comes back to row 1.
    type(std::string(size_t(n), '\r') + "11\x1b");
    edit(image);
    // From row 1 of the ammunition column UP goes to row n, DOWN from there to row 1.
    type(std::string(RIGHT3) + "\x1e" "22\x1f" "33\x1b");
    edit(image);

    EXPECT_EQ(int(image.weapons[0].power), 11);
    if (n > 1) {
        EXPECT_EQ(int(image.weapons[n - 1].ammo), 22);
    }
    EXPECT_EQ(int(image.weapons[0].ammo), 33);
    for (int column = 0; column < 3; ++column) {
        const int first = 9 * column, last = first + n - 1;
        EXPECT_EQ(weapon_fields[last].next, first);
        EXPECT_EQ(weapon_fields[last].down, first);
        EXPECT_EQ(weapon_fields[first].up, last);
    }
    // Rows below n are never reached: their entries (no weapon) keep every byte.
    for (int i = n; i < 9; ++i)
        EXPECT_EQ(std::memcmp(&image.weapons[i], &original.weapons[i], sizeof(WeaponRecord)), 0);
}

INSTANTIATE_TEST_SUITE_P(Counts, WeaponFormLinks,
                         ::testing::Values(CutCase{1}, CutCase{3}, CutCase{9}),
                         [](const auto& p) { return std::to_string(p.param.count); });

TEST_F(WeaponEditor, NineWeaponsKeepTheTableAsBuilt) {
    FieldDesc as_built[27];
    std::memcpy(as_built, weapon_fields, sizeof as_built);
    SaveImage image = samples::make_image(7, 9);
    type("\x1b");
    edit(image);
    EXPECT_EQ(std::memcmp(weapon_fields, as_built, sizeof as_built), 0);
    EXPECT_EQ(weapon_fields_saved, 1);
    EXPECT_EQ(std::memcmp(weapon_fields_pristine, as_built, sizeof as_built), 0);
}

TEST_F(WeaponEditor, SecondPassStartsFromTheTableAsBuilt) {
    SaveImage three = samples::make_image(7, 3);
    type("\x1b");
    edit(three);
    EXPECT_EQ(weapon_fields[2].next, 0);

    SaveImage nine = samples::make_image(8, 9);
    type("\r\r\r55\x1b");         // row 4: reachable again
    edit(nine);
    EXPECT_EQ(int(nine.weapons[3].power), 55);
    EXPECT_EQ(weapon_fields[2].next, 3);
    EXPECT_EQ(weapon_fields[0].up, 8);
}

TEST_F(WeaponEditor, EveryPassShowsTheValuesOfItsImage) {
    SaveImage first = samples::make_image(7, 2);
    type("\x1b");
    edit(first);
    SaveImage second = with_values(samples::make_image(8, 2), 1, 7, 8, 9);
    type("\x1b");
    edit(second);
    EXPECT_EQ(std::memcmp(power_text[1], "  7", 4), 0);
    EXPECT_EQ(std::memcmp(ammo_text[1], "  8", 4), 0);
    EXPECT_EQ(std::memcmp(consumption_text[1], "  9", 4), 0);
}

// With no weapon the form does not run at all: no wait, nothing stored.
TEST_F(WeaponEditor, NoWeaponSkipsTheForm) {
    SaveImage image = samples::make_image(9, 0);
    const SaveImage original = image;
    edit(image);
    EXPECT_TRUE(waits.empty());
    EXPECT_EQ(image_bytes(image), image_bytes(original));
    expect_row(2, " 1" + std::string(48, ' '));
}

// Values the three characters of a field cannot hold are shown as "***" and kept
// exactly unless the user types a new one.
TEST_F(WeaponEditor, ValuesOutOfRangeAreShownAsStarsAndKept) {
    SaveImage image = with_values(samples::make_image(4, 3), 0, 1000, -100, 32767);
    image = with_values(image, 1, -32768, -99, 999);
    const SaveImage original = image;
    type("\r\x1b");
    edit(image);
    EXPECT_EQ(image_bytes(image), image_bytes(original));
    expect_row(2, " 1  試作型パルス砲         Mk.1  ***    ***   ***");
    expect_row(3, " 2  重粒子ブラスター       Mk.2  *** " "   -99   999");
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(power_text[i][3], 0);
        EXPECT_EQ(ammo_text[i][3], 0);
        EXPECT_EQ(consumption_text[i][3], 0);
    }

    type("\r8\x1b");              // a new value for the power of row 2
    edit(image);
    EXPECT_EQ(int(image.weapons[1].power), 8);
    EXPECT_EQ(int(image.weapons[0].power), 1000);
    EXPECT_EQ(int(image.weapons[0].consumption), 32767);
}

// A name or second text that fills its field without a NUL ends at the field's end.
TEST_F(WeaponEditor, TextsWithoutTheirNulEndAtTheirField) {
    SaveImage image = samples::make_image(3, 3);
    std::memcpy(image.weapons[1].name, "ABCDEFGHIJKLMNOPQRSTUVW", 23);
    std::memcpy(image.weapons[1].suffix, "wxyz!", 5);
    // A lead byte at the end of the field pairs with the blank after it.
    std::memset(image.weapons[2].name, 'n', 22);
    image.weapons[2].name[22] = 0x8E;
    std::memcpy(image.weapons[2].suffix, "abc\x83", 4);
    image.weapons[2].suffix[4] = 0x41;
    type("\x1b");
    edit(image);
    expect_row(3, " 2  ABCDEFGHIJKLMNOPQRSTUVW wxyz!  250     80     5");
    expect_row(4, " 3  nnnnnnnnnnnnnnnnnnnnnn\x8E abc\x83" "A  400     24     1");
}

// A name and a second text that end in a lone lead byte before their NULs: the row is
// formatted first, so each lead byte pairs with the blank after it (one invalid pair,
// glyph 0 over two cells), and the values stand in their columns as in a row of whole
// characters.
TEST_F(WeaponEditor, ALoneLeadBytePairsWithTheBlankAfterIt) {
    SaveImage image = samples::make_image(3, 3);
    image.weapons[1] = image.weapons[0];
    std::memcpy(image.weapons[0].name, "ABCDEFGHIJKLMNOPQRSTU\x83", 23);
    std::memcpy(image.weapons[0].suffix, "Mk.\x83", 5);
    std::memcpy(image.weapons[1].name, "ABCDEFGHIJKLMNOPQRSTUV", 23);
    std::memcpy(image.weapons[1].suffix, "Mk.1", 5);
    type("\x1b");
    edit(image);
    expect_row(2, " 1  ABCDEFGHIJKLMNOPQRSTU\x83 Mk.\x83  120    300     2");
    EXPECT_EQ(cells(2, 33), cells(3, 33)) << "the values of row 1 moved";
    EXPECT_NE(cells(2, 25), cells(3, 25));
}

// Save data with a gap: the form covers as many rows as there are weapons, but a row
// whose entry holds no weapon shows blank fields and is never written.
TEST_F(WeaponEditor, EntriesWithoutAWeaponAreNeverWritten) {
    SaveImage image = samples::make_image(3, 3);
    image.weapons[1].name[0] = 0;
    const SaveImage original = image;
    type("\r50\r60\x1b");         // row 2 (no weapon), then row 1 again
    edit(image);
    EXPECT_EQ(std::memcmp(&image.weapons[1], &original.weapons[1], sizeof(WeaponRecord)), 0);
    EXPECT_EQ(std::memcmp(&image.weapons[2], &original.weapons[2], sizeof(WeaponRecord)), 0);
    EXPECT_EQ(int(image.weapons[0].power), 60);
}

}  // namespace
