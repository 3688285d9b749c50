// The one UTF-8 validator and the one decimal parser of outside text.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "text/decimal.h"
#include "text/utf8.h"

namespace {

TEST(Utf8, CountsCharactersAndRefusesWhatNoCharacterStartsWith) {
    const struct {
        std::string text;
        std::optional<size_t> length;
    } cases[] = {
        {"", 0},
        {"abc", 3},
        {"\xC2\xA9\xE6\x97\xA5\xF0\x9F\x98\x80", 3},   // 2, 3 and 4 bytes
        {"\xF4\x8F\xBF\xBF", 1},                       // the last lead byte
        {"\xC0\x80", std::nullopt},                    // C0 and C1 are overlong forms
        {"\xC1\xBF", std::nullopt},
        {"\xF5\x80\x80\x80", std::nullopt},            // beyond U+10FFFF
        {"\xFF", std::nullopt},
        {"\x80", std::nullopt},                        // a continuation alone
        {"\xE6\x97", std::nullopt},                    // cut short
        {"\xE6\x41\x41", std::nullopt},                // no continuation
        {"\xE0\x80\x80", std::nullopt},                // overlong NUL in three bytes
        {"\xE0\x9F\xBF", std::nullopt},                // overlong U+07FF
        {"\xE0\xA0\x80", 1},                          // U+0800, the first of three bytes
        {"\xF0\x8F\xBF\xBF", std::nullopt},            // overlong U+FFFF in four bytes
        {"\xF0\x90\x80\x80", 1},                      // U+10000, the first of four bytes
        {"\xED\x9F\xBF", 1},                          // U+D7FF, below the surrogates
        {"\xED\xA0\x80", std::nullopt},                // U+D800, a surrogate
        {"\xED\xBF\xBF", std::nullopt},                // U+DFFF
        {"\xEE\x80\x80", 1},                          // U+E000, above them
        {"\xF4\x90\x80\x80", std::nullopt},            // U+110000
        {"\xF0\x9F\x98", std::nullopt},                // four bytes cut short, at the end
        {"\xF0\x9F\x98" "a", std::nullopt},            // and before a character
        {"a\xC2", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(text::utf8_length(c.text), c.length) << testing::PrintToString(c.text);
}

// The code point and length of the character at a place; length 0 where none starts.
TEST(Utf8, ReadsOneCharacterAtAPlace) {
    const struct {
        std::string text;
        size_t at;
        char32_t code;
        size_t length;
    } cases[] = {
        {"a", 0, U'a', 1},
        {std::string(1, '\0'), 0, 0, 1},
        {"\xC2\x80", 0, 0x80, 2},
        {"x\xE6\x97\xA5y", 1, 0x65E5, 3},
        {"\xF4\x8F\xBF\xBF", 0, 0x10FFFF, 4},
        {"\xE6\x97\xA5", 1, 0, 0},                  // inside a character
        {"\xC0\x80", 0, 0, 0},
        {"\xED\xA0\x80", 0, 0, 0},
        {"\xF4\x90\x80\x80", 0, 0, 0},
        {"\xE6\x97" "a", 0, 0, 0},
    };
    for (const auto& c : cases) {
        const text::Utf8Char ch = text::utf8_char(c.text, c.at);
        EXPECT_EQ(ch.length, c.length) << testing::PrintToString(c.text);
        EXPECT_EQ(static_cast<uint32_t>(ch.code), static_cast<uint32_t>(c.code)) << testing::PrintToString(c.text);
        EXPECT_EQ(text::utf8_char_length(c.text, c.at), c.length);
    }
}

TEST(Decimal, TakesTheWholeTextInRangeAndNothingElse) {
    const struct {
        const char* text;
        long lo, hi;
        std::optional<long> value;
    } cases[] = {
        {"0", 0, 255, 0},        {"255", 0, 255, 255},   {"256", 0, 255, std::nullopt},
        {"-32768", -32768, 32767, -32768},               {"-1", 0, 255, std::nullopt},
        {"007", 1, 16, 7},       {"", 0, 9, std::nullopt},  {"+1", 0, 9, std::nullopt},
        {" 1", 0, 9, std::nullopt}, {"1 ", 0, 9, std::nullopt}, {"1x", 0, 9, std::nullopt},
        {"99999999999999999999999", 0, 9, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(text::parse_decimal(c.text, c.lo, c.hi), c.value) << c.text;
}

}  // namespace
