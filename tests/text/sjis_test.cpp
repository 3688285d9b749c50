// The machine's Shift-JIS: lead and trail bytes, the JIS code of a pair at the edges of
// the lead-byte ranges, and the conversions to and from UTF-8.
#include "text/sjis.h"

#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "pc98/pc98_fixture.h"

namespace {

TEST(ShiftJis, LeadAndTrailBytes) {
    for (int b = 0; b < 256; ++b) {
        const bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
        const bool trail = b >= 0x40 && b <= 0xFC && b != 0x7F;
        EXPECT_EQ(text::is_sjis_lead(uint8_t(b)), lead) << std::hex << b;
        EXPECT_EQ(text::is_sjis_trail(uint8_t(b)), trail) << std::hex << b;
    }
}

// JIS X 0208 ends at row 7Eh, which lead byte EFh reaches; F0h-FCh lie past it.
TEST(ShiftJis, JisCodesEndWithLeadByteEFh) {
    const struct {
        uint8_t lead, trail;
        uint16_t jis;
    } cases[] = {
        {0x81, 0x40, 0x2121}, {0x81, 0x7E, 0x215F}, {0x81, 0x80, 0x2160}, {0x81, 0x9E, 0x217E},
        {0x81, 0x9F, 0x2221}, {0x82, 0xA0, 0x2422}, {0x88, 0x9F, 0x3021}, {0x9F, 0xFC, 0x5E7E}, {0xE0, 0x40, 0x5F21},
        {0xEB, 0xDB, 0x765D}, {0xEF, 0x40, 0x7D21}, {0xEF, 0xFC, 0x7E7E},
        {0xF0, 0x40, 0}, {0xF0, 0x9F, 0}, {0xFC, 0x40, 0}, {0xFC, 0xFC, 0},
        {0x80, 0x40, 0}, {0xA0, 0x40, 0}, {0xDF, 0x40, 0}, {0xFD, 0x40, 0},
        {0x81, 0x3F, 0}, {0x81, 0x7F, 0}, {0x81, 0xFD, 0}, {0xEF, 0xFD, 0},
        {0x41, 0x42, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text::sjis_to_jis(c.lead, c.trail), c.jis)
            << std::hex << int(c.lead) << " " << int(c.trail);
}

TEST(ShiftJis, ConvertsBothWays) {
    const std::pair<std::string, std::string> cases[] = {
        {"ABC 123", "ABC 123"},
        {"\x82\xA0\x8A\xBF", test::utf8(u8"あ漢")},
        {"\xB1", test::utf8(u8"ｱ")},          // half-width katakana
        {"\x81\x99", test::utf8(u8"☆")},
        {"\x87\x40", test::utf8(u8"①")},     // NEC special characters
    };
    for (const auto& [sjis, utf8] : cases) {
        EXPECT_EQ(text::sjis_to_utf8(sjis), utf8);
        EXPECT_EQ(text::utf8_to_sjis(utf8), sjis);
    }
}

TEST(ShiftJis, BadInputIsReplacedOrDropped) {
    EXPECT_EQ(text::sjis_to_utf8("a\x82"), test::utf8(u8"a\uFFFD"));      // cut-off pair
    EXPECT_EQ(text::sjis_to_utf8("a\xFF" "b"), test::utf8(u8"a\uFFFDb"));
    EXPECT_EQ(text::utf8_to_sjis("a\xF0\x9F\x98\x80" "b"), "ab");            // no Shift-JIS code
    EXPECT_EQ(text::utf8_to_sjis("a\xC3"), "a");                           // cut-off UTF-8
}

TEST(ShiftJis, ExactConversionTakesAllOrNothing) {
    EXPECT_EQ(text::utf8_to_sjis_exact(test::utf8(u8"あ漢ｱ①")), "\x82\xA0\x8A\xBF\xB1\x87\x40");
    EXPECT_EQ(text::utf8_to_sjis_exact(test::utf8(u8"〜−")), "\x81\x60\x81\x7C");   // JIS forms
    EXPECT_EQ(text::utf8_to_sjis_exact(""), "");
    for (const std::string bad : {"a\xF0\x9F\x98\x80" "b", "a\xC3", "\xFF", "\x80", "\xC0\xAF"})
        EXPECT_EQ(text::utf8_to_sjis_exact(bad), std::nullopt);
}

}  // namespace
