// Keys and values of get and set against the bytes they write: every key kind, the ends
// of each range, names in Shift-JIS with their padding, and every refusal, which names
// the key and leaves the image as it was.
#include "verbs/save_fields.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "support/machine_test.h"
#include "tools/samples.h"

namespace {

using Bytes = std::vector<uint8_t>;

using test::utf8;

// Shift-JIS text (this file is compiled to CP932) padded with blanks to `columns`, then NUL.
Bytes field(const char* sjis, size_t columns) {
    Bytes b(sjis, sjis + std::strlen(sjis));
    b.resize(columns, ' ');
    b.push_back(0);
    return b;
}

Bytes bytes_of(const SaveImage& image) { return samples::bytes_of(image); }

constexpr size_t weapon(int n) { return 128 + 61 * static_cast<size_t>(n - 1); }

TEST(SaveFields, KeysAsWritten) {
    const char* good[] = {"weapons.1.power", "weapons.9.ammo", "weapons.5.consumption", "weapons.2.name",
                          "weapons.3.suffix", "items.0", "items.15", "expansions.0", "expansions.3",
                          "items", "expansions"};
    for (const char* text : good) {
        const auto key = host::parse_key(text);
        ASSERT_TRUE(key) << text;
        EXPECT_EQ(host::key_name(*key), text);
    }
    const char* bad[] = {"weapons.0.power", "weapons.10.power", "weapons.1.Power", "weapons.1", "weapons.1.",
                         "weapon.1.power", "items.16", "items.01", "items.", "items.-1", "items.+1",
                         "items.1x", "expansions.4", "Items.1", "", "weapons.1.power ", "items.0.0",
                         // Areas of bytes the editor does not interpret are no keys.
                         "head", "gap", "tail", "weapons.1.rest", "weapons.N.power", "items.K"};
    for (const char* text : bad) EXPECT_FALSE(host::parse_key(text)) << text;
}

// The keys as get and set list them in their help, which the completion reads too.
TEST(SaveFields, HelpListsTheKeysByKind) {
    EXPECT_EQ(host::keys_help(),
              "  weapons.N.power, weapons.N.ammo, weapons.N.consumption   N 1-9, 16-bit signed\n"
              "  weapons.N.name, weapons.N.suffix                        UTF-8 text\n"
              "  items.K (K 0-15), expansions.K (K 0-3)                  a byte, 0-255\n"
              "  items, expansions                                       all of them\n");
}

TEST(SaveFields, GoodValuesWriteTheirBytesAndNothingElse) {
    struct Case {
        const char* key;
        std::string value;
        size_t offset;
        Bytes bytes;
    };
    const Case cases[] = {
        {"weapons.1.power", "150", weapon(1) + 28, {150, 0}},
        {"weapons.3.power", "-32768", weapon(3) + 28, {0x00, 0x80}},
        {"weapons.3.ammo", "32767", weapon(3) + 30, {0xFF, 0x7F}},
        {"weapons.2.consumption", "-1", weapon(2) + 32, {0xFF, 0xFF}},
        {"weapons.9.power", "0", weapon(9) + 28, {0, 0}},   // a value of an empty entry is only bytes
        {"weapons.1.name", utf8(u8"新兵器"), weapon(1), field("新兵器", 22)},
        {"weapons.2.name", utf8(u8"ｱｲｳ〜−"), weapon(2), field("ｱｲｳ〜−", 22)},
        {"weapons.3.name", "ABCDEFGHIJKLMNOPQRSTUV", weapon(3), field("ABCDEFGHIJKLMNOPQRSTUV", 22)},
        {"weapons.1.name", utf8(u8"あいうえおかきくけこab"), weapon(1), field("あいうえおかきくけこab", 22)},
        {"weapons.1.suffix", utf8(u8"Ω"), weapon(1) + 23, field("Ω", 4)},
        {"weapons.2.suffix", "", weapon(2) + 23, field("", 4)},
        {"items.0", "255", 694, {255}},
        {"items.15", "0", 709, {0}},
        {"expansions.3", "80", 713, {80}},
        {"items", "all", 694, {1, 1, 1, 1, 1, 1, 1, 1, 1, 8, 1, 1, 1, 1, 1, 1}},
        {"expansions", "all", 710, {80, 80, 80, 80}},
    };
    for (const Case& c : cases) {
        SaveImage image = samples::make_image(7, 3);
        Bytes want = bytes_of(image);
        std::copy(c.bytes.begin(), c.bytes.end(), want.begin() + static_cast<long>(c.offset));
        EXPECT_EQ(host::set_value(image, *host::parse_key(c.key), c.value), "") << c.key << "=" << c.value;
        EXPECT_EQ(bytes_of(image), want) << c.key << "=" << c.value;
    }
}

TEST(SaveFields, BadValuesAreRefusedNamingTheKey) {
    const std::pair<const char*, std::string> cases[] = {
        {"weapons.1.power", "32768"}, {"weapons.1.power", "-32769"}, {"weapons.1.ammo", "1.5"},
        {"weapons.1.ammo", ""}, {"weapons.1.consumption", " 1"}, {"weapons.1.consumption", "0x10"},
        {"weapons.1.power", "+1"}, {"weapons.1.power", "1e3"},
        {"weapons.1.name", ""},                                      // would remove the weapon
        {"weapons.1.name", utf8(u8"😀")},                            // no Shift-JIS form
        {"weapons.1.name", utf8(u8"あいうえおかきくけこさし")},      // 24 bytes
        {"weapons.1.name", utf8(u8"あいうえおかきくけこさa")},       // 23 bytes
        {"weapons.1.name", "a\tb"},
        {"weapons.1.name", "\xFF"},                                  // not UTF-8
        {"weapons.1.name", "a\xE3\x81"},                             // UTF-8 cut short
        {"weapons.1.suffix", "Mk.12"},
        {"weapons.4.name", "new"},                                   // entry 4 holds no weapon
        {"weapons.9.suffix", "X"},
        {"items.0", "256"}, {"items.0", "-1"}, {"expansions.0", "x"},
        {"items", "some"}, {"expansions", "1"},
    };
    for (const auto& [key, value] : cases) {
        SaveImage image = samples::make_image(7, 3);
        const Bytes before = bytes_of(image);
        const std::string why = host::set_value(image, *host::parse_key(key), value);
        EXPECT_EQ(why.rfind(std::string(key) + ": ", 0), 0u) << key << "=" << value << ": " << why;
        EXPECT_EQ(why.find('\n'), std::string::npos);
        EXPECT_EQ(bytes_of(image), before) << key << "=" << value;
    }
}

TEST(SaveFields, GetShowsValuesAsSetTakesThem) {
    SaveImage image = samples::make_image(7, 3);
    const std::pair<const char*, std::string> cases[] = {
        {"weapons.1.power", "-5"}, {"weapons.2.name", utf8(u8"新兵器")}, {"weapons.3.suffix", "Mk"},
        {"items.9", "8"}, {"expansions.0", "0"},
    };
    for (const auto& [key, value] : cases) {
        ASSERT_EQ(host::set_value(image, *host::parse_key(key), value), "") << key;
        EXPECT_EQ(host::get_value(image, *host::parse_key(key)), value) << key;
    }
    host::set_value(image, *host::parse_key("items"), "all");
    EXPECT_EQ(host::get_value(image, *host::parse_key("items")), "1 1 1 1 1 1 1 1 1 8 1 1 1 1 1 1");
    EXPECT_TRUE(host::items_all_set(image));
    EXPECT_FALSE(host::expansions_all_set(image));
}

TEST(SaveFields, ChangesAreDescribedAFieldALine) {
    const SaveImage before = samples::make_image(7, 3);
    SaveImage after = before;
    host::set_value(after, *host::parse_key("weapons.2.power"), "7");
    host::set_value(after, *host::parse_key("weapons.1.name"), utf8(u8"新兵器"));
    host::set_value(after, *host::parse_key("expansions.1"), "99");
    after.tail[5] ^= 1;
    after.weapons[0].rest[0] ^= 1;
    const std::vector<std::string> want = {
        utf8(u8"weapons.1.name: '試作型パルス砲' -> '新兵器'"),
        "weapons.1.rest: 1 byte the editor does not interpret",
        "weapons.2.power: 250 -> 7",
        "expansions.1: 20 -> 99",
        "tail: 1 byte the editor does not interpret",
    };
    EXPECT_EQ(host::describe_changes(before, after), want);
    EXPECT_TRUE(host::describe_changes(before, before).empty());
}

// Bytes the editor does not interpret differ in runs, each with its offset in the file;
// a name whose text stays the same while its padding changes is such bytes too.
TEST(SaveFields, UninterpretedBytesDifferInRunsAtTheirOffsets) {
    const SaveImage before = samples::make_image(7, 3);
    SaveImage after = before;
    const auto offset = [&](const uint8_t& byte) { return static_cast<size_t>(&byte - reinterpret_cast<const uint8_t*>(&after)); };
    after.tail[4] ^= 0xff;
    after.tail[5] ^= 0x0f;
    after.tail[7] ^= 1;
    after.weapons[1].name[20] = after.weapons[1].name[20] == ' ' ? 0 : ' ';   // padding only
    host::set_value(after, *host::parse_key("items.3"), "9");
    const std::vector<host::FieldChange> changes = host::field_changes(before, after);
    ASSERT_EQ(changes.size(), 4u);
    EXPECT_EQ(changes[0].key, "weapons.2.name");
    EXPECT_TRUE(changes[0].raw);
    EXPECT_EQ(changes[0].offset, offset(after.weapons[1].name[20]));
    EXPECT_EQ(changes[1].key, "items.3");
    EXPECT_FALSE(changes[1].raw);
    EXPECT_EQ(changes[1].after, "9");
    char hex[8];
    std::snprintf(hex, sizeof hex, "%02x%02x", before.tail[4], before.tail[5]);
    EXPECT_EQ(changes[2].key, "tail");
    EXPECT_EQ(changes[2].offset, offset(after.tail[4]));
    EXPECT_EQ(changes[2].count, 2u);
    EXPECT_EQ(changes[2].before, hex);
    EXPECT_EQ(changes[3].offset, offset(after.tail[7]));
    EXPECT_EQ(changes[3].count, 1u);
    // The set's lines count the runs of an area together; the keys put fields first.
    EXPECT_EQ(host::describe_changes(before, after).back(), "tail: 3 bytes the editor does not interpret");
    EXPECT_EQ(host::changed_keys(before, after), (std::vector<std::string>{"items.3", "weapons.2.name", "tail"}));
}

}  // namespace
