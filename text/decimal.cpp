#include "text/decimal.h"

#include <charconv>

namespace text {

std::optional<long> parse_decimal(std::string_view text, long lo, long hi) {
    long value = 0;
    const char* end = text.data() + text.size();
    const auto [at, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || at != end || value < lo || value > hi) return std::nullopt;
    return value;
}

}  // namespace text
