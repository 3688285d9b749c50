// UTF-8 checks, the one validator that the quoting of outside text and the script reader
// share: a character is ASCII or a lead byte C2-F4 followed by its continuation bytes
// (80-BF). C0 and C1 (overlong two-byte forms) and F5-FF never lead.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace text {

// The length of the valid UTF-8 character at text[i] (1 for ASCII); 0 when there is none.
size_t utf8_char_length(std::string_view text, size_t i);
// The number of characters of UTF-8 text; none when it is not valid UTF-8.
std::optional<size_t> utf8_length(std::string_view text);

}  // namespace text
