// The one UTF-8 validator and the one decimal parser of outside text.
#include <gtest/gtest.h>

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
    };
    for (const auto& c : cases) EXPECT_EQ(text::utf8_length(c.text), c.length) << testing::PrintToString(c.text);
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
