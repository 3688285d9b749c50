#include "text/quote.h"

#include <cstdint>

#include "text/utf8.h"

namespace text {

std::string printable(std::string_view text) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<uint8_t>(text[i]);
        const size_t len = utf8_char_length(text, i);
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

}  // namespace text
