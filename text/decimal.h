// The one parser of decimal numbers from outside text (options, image choices, save
// fields, script words): the whole text is the number, an optional '-' and digits,
// nothing around it (no '+', no blanks), and it lies in [lo, hi]. None otherwise.
#pragma once

#include <optional>
#include <string_view>

namespace text {

std::optional<long> parse_decimal(std::string_view text, long lo, long hi);

}  // namespace text
