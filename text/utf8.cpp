#include "text/utf8.h"

#include <cstdint>

namespace text {

Utf8Char utf8_char(std::string_view text, size_t i) {
    const auto lead = static_cast<uint8_t>(text[i]);
    if (lead < 0x80) return {lead, 1};
    const size_t length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3 : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
    if (length == 0 || text.size() - i < length) return {};
    char32_t c = lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
        const auto b = static_cast<uint8_t>(text[i + k]);
        if ((b & 0xC0) != 0x80) return {};
        c = c << 6 | (b & 0x3F);
    }
    // The lead byte's bits allow a longer form than a code point needs, and a 3- or
    // 4-byte form reaches the surrogates and past U+10FFFF: none of those is a character.
    static constexpr char32_t LOWEST[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < LOWEST[length] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return {};
    return {c, length};
}

std::optional<size_t> utf8_length(std::string_view text) {
    size_t n = 0;
    for (size_t i = 0; i < text.size(); ++n) {
        const size_t len = utf8_char_length(text, i);
        if (len == 0) return std::nullopt;
        i += len;
    }
    return n;
}

}  // namespace text
