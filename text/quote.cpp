#include "text/quote.h"

#include <cstdint>

#include "text/utf8.h"

namespace text {

namespace {

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// Whether text[i], a backslash, reads as the start of an escape: an x and two hex digits after it.
bool reads_as_escape(std::string_view text, size_t i) {
    return i + 3 < text.size() && text[i + 1] == 'x' && is_hex(text[i + 2]) && is_hex(text[i + 3]);
}

}  // namespace

std::string printable(std::string_view text) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<uint8_t>(text[i]);
        const size_t len = utf8_char_length(text, i);
        if (c == '\\' && !BACKSLASH_SHOWN_AS_IS) {
            out += "\\\\";
        } else if (len == 0 || c < 0x20 || c == 0x7F || (c == '\\' && reads_as_escape(text, i))) {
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

}  // namespace text
