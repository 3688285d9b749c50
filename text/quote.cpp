#include "text/quote.h"

#include <cstdint>

namespace host {

namespace {

// Length of the valid UTF-8 character at text[i] (1 for ASCII), 0 when there is none.
size_t utf8_char(std::string_view text, size_t i) {
    const auto c = static_cast<uint8_t>(text[i]);
    if (c < 0x80) return 1;
    const size_t len = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    if (len == 0 || i + len > text.size()) return 0;
    for (size_t k = 1; k < len; ++k)
        if ((static_cast<uint8_t>(text[i + k]) & 0xC0) != 0x80) return 0;
    return len;
}

}  // namespace

std::string printable(std::string_view text) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<uint8_t>(text[i]);
        const size_t len = utf8_char(text, i);
        if (c == '\\') {
            out += "\\\\";
        } else if (len == 0 || c < 0x20 || c == 0x7F) {
            out += "\\x";
            out += HEX[c >> 4];
            out += HEX[c & 0xF];
        } else {
            out.append(text, i, len);
            i += len;
            continue;
        }
        ++i;
    }
    return out;
}

std::string quote(std::string_view text) { return "'" + printable(text) + "'"; }

}  // namespace host
