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
        {"\xe6\xbc\xa2\xe5\xad\x97", "'\xe6\xbc\xa2\xe5\xad\x97'"},  // valid UTF-8 is kept
        {"\xff\xc0\x80", "'\\xFF\\xC0\\x80'"},              // not UTF-8 (an overlong NUL too)
        {"\xe6\xbc", "'\\xE6\\xBC'"},                        // cut off
        {"\xed\xa0\x80\xe0\x80\x80", "'\\xED\\xA0\\x80\\xE0\\x80\\x80'"},   // a surrogate, an overlong form
    };
    for (const auto& c : cases) EXPECT_EQ(text::quote(c.text), c.shown);
}

// A backslash is doubled; on Windows, where it separates a path's names, it stays itself,
// and only one that would read as an escape is written as one.
TEST(Quote, BackslashesAreToldApartFromEscapes) {
    struct Case {
        std::string text, posix, windows;
    };
    const Case cases[] = {
        {"a\\x00", "'a\\\\x00'", "'a\\x5Cx00'"},             // not the NUL it looks like
        {"C:\\Users\\me\\SAVE1.ZKN", "'C:\\\\Users\\\\me\\\\SAVE1.ZKN'", "'C:\\Users\\me\\SAVE1.ZKN'"},
        {"\\\\server\\share\\", "'\\\\\\\\server\\\\share\\\\'", "'\\\\server\\share\\'"},
        {"C:\\xavier\\x4", "'C:\\\\xavier\\\\x4'", "'C:\\xavier\\x4'"},   // no two hex digits after x
        {"C:\\xab\\xFF", "'C:\\\\xab\\\\xFF'", "'C:\\x5Cxab\\x5CxFF'"},
        {"C:\\\x01", "'C:\\\\\\x01'", "'C:\\\\x01'"},                 // a backslash, then a control byte
    };
    for (const auto& c : cases)
        EXPECT_EQ(text::quote(c.text), text::BACKSLASH_SHOWN_AS_IS ? c.windows : c.posix) << c.text;
}

}  // namespace
