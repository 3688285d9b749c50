#include "text/quote.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Quote, PrintableTextStaysAndTheRestIsEscaped) {
    struct Case {
        std::string text, shown;
    };
    const Case cases[] = {
        {"", "''"},
        {"key", "'key'"},
        {std::string("ke\0y", 4), "'ke\\x00y'"},          // a NUL does not end the text
        {"\x1b[2J\a\t\r\n", "'\\x1B[2J\\x07\\x09\\x0D\\x0A'"},  // terminal controls
        {"\x7f", "'\\x7F'"},
        {"a\\x00", "'a\\\\x00'"},                          // a backslash is told apart
        {"\xe6\xbc\xa2\xe5\xad\x97", "'\xe6\xbc\xa2\xe5\xad\x97'"},  // valid UTF-8 is kept
        {"\xff\xc0\x80", "'\\xFF\\xC0\\x80'"},              // not UTF-8 (an overlong NUL too)
        {"\xe6\xbc", "'\\xE6\\xBC'"},                        // cut off
        {"\xed\xa0\x80\xe0\x80\x80", "'\\xED\\xA0\\x80\\xE0\\x80\\x80'"},   // a surrogate, an overlong form
    };
    for (const auto& c : cases) EXPECT_EQ(text::quote(c.text), c.shown);
}

}  // namespace
