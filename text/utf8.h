// UTF-8, read the one way that everything taking outside text shares: the quoting of
// messages, the script reader, the conversion to Shift-JIS and the terminal's column
// count. A character is ASCII, or a lead byte C2h-F4h and its continuation bytes
// (80h-BFh) in the shortest form of a code point U+0080-U+10FFFF that is no surrogate.
// Everything else starts no character: a continuation byte alone, a sequence cut short,
// the overlong forms (C0h, C1h, E0h 80h-9Fh, F0h 80h-8Fh), the surrogates U+D800-U+DFFF
// (EDh A0h-BFh), what lies past U+10FFFF (F4h 90h-BFh, F5h-FFh).
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace text {

// One character of UTF-8 text.
struct Utf8Char {
    char32_t code = 0;
    size_t length = 0;   // its bytes, 1-4; 0 when no character starts there
};

// The character at text[i] (i < text.size()); length 0 when the bytes there are none.
Utf8Char utf8_char(std::string_view text, size_t i);
// Its length alone (1 for ASCII); 0 when there is none.
inline size_t utf8_char_length(std::string_view text, size_t i) { return utf8_char(text, i).length; }
// The number of characters of UTF-8 text; none when it is not valid UTF-8.
std::optional<size_t> utf8_length(std::string_view text);

}  // namespace text
