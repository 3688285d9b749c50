// The JSON of a save image: every sample slot and images of odd bytes come back byte for
// byte from their document alone; a document may leave members out or set a name as
// text; and every bad document is refused naming the member.
#include "verbs/save_json.h"

#include <cstring>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/machine_test.h"
#include "tools/samples.h"

namespace {

using json = nlohmann::json;

using test::utf8;

// Odd images: names without a NUL, lead bytes cut by the end of a field, control bytes
// in names, the ends of every value's range, all bytes 00 or FF.
std::vector<SaveImage> odd_images() {
    std::vector<SaveImage> images;
    SaveImage no_nul = samples::make_image(3, 9);
    for (WeaponRecord& w : no_nul.weapons) {
        for (uint8_t& b : w.name) b = b ? b : 0x81;
        for (uint8_t& b : w.suffix) b = b ? b : 0xE0;
    }
    images.push_back(no_nul);
    SaveImage leads = samples::make_image(4, 9);
    for (WeaponRecord& w : leads.weapons) {
        w.name[21] = 0x82;
        w.name[22] = 0;
        w.suffix[4] = 0x88;
    }
    leads.weapons[1].name[5] = 0x1B;
    leads.weapons[2].name[0] = 0x7F;
    leads.weapons[3].name[0] = 0xFF;
    images.push_back(leads);
    SaveImage extremes = samples::make_image(5, 9);
    const int16_t values[] = {INT16_MIN, INT16_MAX, -1, 0, 1};
    for (int i = 0; i < 9; ++i) {
        extremes.weapons[i].power = values[i % 5];
        extremes.weapons[i].ammo = values[(i + 1) % 5];
        extremes.weapons[i].consumption = values[(i + 2) % 5];
    }
    std::memset(extremes.item_flags, 0xFF, sizeof extremes.item_flags);
    images.push_back(extremes);
    SaveImage zeros, ones;
    std::memset(&zeros, 0, sizeof zeros);
    std::memset(&ones, 0xFF, sizeof ones);
    images.push_back(zeros);
    images.push_back(ones);
    return images;
}

TEST(SaveJson, EverySampleAndOddImageComesBackByteForByte) {
    std::vector<SaveImage> images = odd_images();
    for (int slot = 0; slot < int(std::size(samples::sample_slots)); ++slot) images.push_back(samples::sample_image(slot));
    for (size_t i = 0; i < images.size(); ++i) {
        const std::string text = host::image_json(images[i], 3, "SAVE3.ZKN");
        SaveImage rebuilt = samples::make_image(99, 9);   // every byte differs from the start
        ASSERT_EQ(host::apply_json(rebuilt, text), "") << "image " << i;
        EXPECT_EQ(samples::bytes_of(rebuilt), samples::bytes_of(images[i])) << "image " << i;
    }
}

TEST(SaveJson, TextIsUtf8AndBytesAreHex) {
    SaveImage image = samples::sample_image(0);
    image.weapons[3].name[0] = 0xFF;   // no Shift-JIS byte
    image.weapons[3].name[1] = 0x82;   // a lead byte the NUL cuts off
    image.weapons[3].name[2] = 0;
    const json j = json::parse(host::image_json(image, 0, "SAVE0.ZKN"));
    EXPECT_EQ(j["slot"], 0);
    EXPECT_EQ(j["file"], "SAVE0.ZKN");
    EXPECT_EQ(j["weapons"].size(), 9u);
    const json& first = j["weapons"][0];
    EXPECT_EQ(first["number"], 1);
    EXPECT_EQ(first["name"], utf8(u8"試作型パルス砲        "));
    EXPECT_EQ(first["name_bytes"], "8e8e8dec8c5e8370838b83589643202020202020202000");
    EXPECT_EQ(first["suffix"], "Mk.1");
    EXPECT_EQ(first["power"], 120);
    EXPECT_EQ(first["rest"].get<std::string>().size(), 54u);
    EXPECT_EQ(j["weapons"][3]["name"], utf8(u8"\uFFFD\uFFFD"));
    EXPECT_EQ(j["weapons"][3]["name_bytes"].get<std::string>().substr(0, 6), "ff8200");
    EXPECT_EQ(j["head"].get<std::string>().size(), 256u);
    EXPECT_EQ(j["gap"].get<std::string>().size(), 34u);
    EXPECT_EQ(j["tail"].get<std::string>().size(), 3224u);
    EXPECT_EQ(j["items"], json({1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}));
    EXPECT_EQ(j["expansions"], json({10, 20, 30, 40}));
}

TEST(SaveJson, MembersLeftOutKeepTheirBytesAndANameAloneIsSet) {
    const SaveImage before = samples::sample_image(0);
    SaveImage image = before;
    const std::string doc = utf8(
        u8R"({"weapons": [{"name": "新兵器", "power": -7}, {}, {}, {}, {}, {}, {}, {}, {"ammo": 5}],
             "items": "all", "expansions": [1, 2, 3, 4]})");
    ASSERT_EQ(host::apply_json(image, doc), "");
    SaveImage want = before;
    samples::put_padded(want.weapons[0].name, "新兵器", 22);
    want.weapons[0].power = -7;
    want.weapons[8].ammo = 5;
    set_all_items(&want);
    const uint8_t expansions[] = {1, 2, 3, 4};
    std::memcpy(want.expansions, expansions, 4);
    EXPECT_EQ(samples::bytes_of(image), samples::bytes_of(want));
}

// Part of the list, by number, in any order; the weapons not named keep their bytes.
TEST(SaveJson, WeaponsAreTakenByTheirNumber) {
    const SaveImage before = samples::sample_image(1);
    SaveImage image = before;
    ASSERT_EQ(host::apply_json(image, R"({"weapons": [{"number": 7, "ammo": 3}, {"number": 1, "power": 1}]})"), "");
    SaveImage want = before;
    want.weapons[0].power = 1;
    want.weapons[6].ammo = 3;
    EXPECT_EQ(samples::bytes_of(image), samples::bytes_of(want));

    image = before;
    ASSERT_EQ(host::apply_json(image, R"({"weapons": []})"), "");
    EXPECT_EQ(samples::bytes_of(image), samples::bytes_of(before));
}

TEST(SaveJson, BadDocumentsAreRefusedNamingTheMember) {
    const std::pair<std::string, const char*> cases[] = {
        {"{", "the input is not JSON: "},
        {"", "the input is not JSON: "},
        {R"({"items": [3e400]})", "the input is not JSON: "},   // a number no type holds
        {"[1]", "JSON: the document must be an object"},
        {R"({"bogus": 1})", "JSON bogus: not a member"},
        {R"({"head": "00"})", "JSON head: 2 hex digits; the field takes 256"},
        {R"({"gap": 17})", "JSON gap: must be a string of hex digits"},
        {R"({"tail": ")" + std::string(3222, '0') + R"(zz"})", "JSON tail: holds a character that is not a hex digit"},
        {R"({"weapons": {}})", "JSON weapons: must be an array of at most 9 objects"},
        {R"({"weapons": [{}, {}, {}, {}, {}, {}, {}, {}, {}, {}]})", "JSON weapons: must be an array of at most 9"},
        {R"({"weapons": [{"number": 1}, {}]})", "JSON weapons[1]: has no number"},
        {R"({"weapons": [{"number": 1}, 7]})", "JSON weapons[1]: must be an object"},
        {R"({"weapons": [{"number": 0}]})", "JSON weapons[0].number: must be a whole number from 1 to 9"},
        {R"({"weapons": [{"number": 10}]})", "JSON weapons[0].number: must be a whole number from 1 to 9"},
        {R"({"weapons": [{"number": "3"}]})", "JSON weapons[0].number: must be a whole number from 1 to 9"},
        {R"({"weapons": [{"number": 4, "power": 1}, {"number": 4, "power": 2}]})", "JSON weapons.4: given twice"},
        {R"({"weapons": [1, {}, {}, {}, {}, {}, {}, {}, {}]})", "JSON weapons.1: must be an object"},
        // All nine in order with one numbered as another: the unnumbered one at that place clashes.
        {R"({"weapons": [{"number": 2}, {}, {}, {}, {}, {}, {}, {}, {}]})", "JSON weapons.2: given twice"},
        {R"({"weapons": [{}, {"colour": 1}, {}, {}, {}, {}, {}, {}, {}]})", "JSON weapons.2.colour: not a member"},
        {R"({"weapons": [{"power": "5"}, {}, {}, {}, {}, {}, {}, {}, {}]})", "JSON weapons.1.power: must be a whole number"},
        {R"({"weapons": [{"ammo": 1.5}, {}, {}, {}, {}, {}, {}, {}, {}]})", "JSON weapons.1.ammo: must be a whole number"},
        {R"({"weapons": [{"consumption": 40000}, {}, {}, {}, {}, {}, {}, {}, {}]})",
         "JSON weapons.1.consumption: '40000' is not a whole number from -32768 to 32767"},
        {R"({"weapons": [{"name": "x", "name_bytes": "41)" + std::string(44, '0') + R"("}, {}, {}, {}, {}, {}, {}, {}, {}]})",
         "JSON weapons.1.name: the text is not what name_bytes says"},
        {R"({"weapons": [{}, {}, {}, {}, {}, {}, {}, {}, {"name": "x"}]})", "JSON weapons.9.name: entry 9 holds no weapon"},
        {R"({"weapons": [{"suffix": 5}, {}, {}, {}, {}, {}, {}, {}, {}]})", "JSON weapons.1.suffix: must be a string"},
        {R"({"items": [1, 2]})", "JSON items: must be an array of 16 numbers"},
        {R"({"items": "some"})", "JSON items: the only value is all"},
        {R"({"expansions": [1, 2, 3, 256]})", "JSON expansions.3: '256' is not a whole number from 0 to 255"},
        {R"({"weapons": [{"power": 18446744073709551615}, {}, {}, {}, {}, {}, {}, {}, {}]})",
         "JSON weapons.1.power: '18446744073709551615' is not a whole number"},
        {R"({"weapons": [{"ammo": -9223372036854775808}, {}, {}, {}, {}, {}, {}, {}, {}]})",
         "JSON weapons.1.ammo: '-9223372036854775808' is not a whole number"},
        {R"({"expansions": [1, 2, 3, "4"]})", "JSON expansions.3: must be a whole number"},
    };
    for (const auto& [doc, message] : cases) {
        SaveImage image = samples::sample_image(0);
        const std::string why = host::apply_json(image, doc);
        EXPECT_EQ(why.rfind(message, 0), 0u) << doc.substr(0, 80) << "\n  gave: " << why;
        EXPECT_EQ(why.find('\n'), std::string::npos) << why;
    }
}

}  // namespace
