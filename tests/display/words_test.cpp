// The screens' words in another language: which texts put_string replaces and how (the
// same length in bytes, each word at its own place), and that with no words every text
// is drawn as it is given.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "display/display.h"

namespace {

// Shift-JIS of the test's words, written out so that the source's charset does not matter.
const std::string FILE_WORD = "\x83\x74\x83\x40\x83\x43\x83\x8B";     // ファイル
const std::string POWER = "\x94\x6A\x89\xF3\x97\xCD";                 // 破壊力
const std::string AMMO = "\x8E\x63\x92\x65";                          // 残弾
const std::string SET_NOT = "\x90\xDD\x92\xE8\x82\xB5\x82\xC8\x82\xA2";   // 設定しない
const std::string WIDE_BLANK = "\x81\x40";                             // U+3000
const std::string OTHER = "\x8E\x8E\x8D\xEC";                          // 試作, no word

struct WordsTest : ::testing::Test {
    WordsTest() {
        set_screen_words({{FILE_WORD, "File"}, {POWER, "Power"}, {AMMO, "Ammunition"}, {SET_NOT, "Do not set"}});
    }
    ~WordsTest() override { set_screen_words({}); }
    static std::string drawn(const std::string& text) {
        return reinterpret_cast<const char*>(screen_words(reinterpret_cast<const uint8_t*>(text.c_str())));
    }
};

TEST_F(WordsTest, TextsOfTheWordsAreReplacedAtTheSameLength) {
    const std::pair<std::string, std::string> cases[] = {
        {FILE_WORD, "File    "},                                          // a word whole
        {"No.  " + POWER + " " + AMMO, "No.  Power  Ammu"},               // words among ASCII; one cut to fit
        {SET_NOT + WIDE_BLANK + WIDE_BLANK, "Do not set" + WIDE_BLANK + WIDE_BLANK},   // full-width blanks kept
        {" " + FILE_WORD + " ", " File     "},
    };
    for (const auto& [text, want] : cases) {
        EXPECT_EQ(drawn(text), want);
        EXPECT_EQ(drawn(text).size(), text.size());
    }
}

TEST_F(WordsTest, OtherTextsAreDrawnAsGiven) {
    // A weapon's row (its number and name), a name alone, plain ASCII, and a word beside
    // text that is no word: the same bytes, the same pointer.
    for (const std::string& text : {" 1  " + OTHER + " " + POWER, OTHER, std::string("SAVE1.ZKN"), POWER + OTHER,
                                    "9 " + POWER, std::string()}) {
        const auto* given = reinterpret_cast<const uint8_t*>(text.c_str());
        EXPECT_EQ(screen_words(given), given) << text;
    }
}

TEST(Words, WithNoneEveryTextIsItsOwn) {
    set_screen_words({});
    const auto* text = reinterpret_cast<const uint8_t*>("\x83\x74\x83\x40\x83\x43\x83\x8B");
    EXPECT_EQ(screen_words(text), text);
}

}  // namespace
