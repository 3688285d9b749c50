#include "text/sjis.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "text/sjis_table.h"
#include "text/utf8.h"

namespace text {

namespace {

using sjis_table::DOUBLE;

// Characters that several codes stand for are written as the first code of them outside
// the NEC-selected IBM extensions (EDh-EEh), which the IBM extensions (FAh-FCh) and
// JIS X 0208 carry as well; and these, which no code reads as, are written as the code
// of the character they stand in for: the JIS forms of wave dash, minus, em dash and
// double vertical line, and the Latin-1 signs that Shift-JIS has full-width.
constexpr std::pair<uint16_t, uint16_t> WRITTEN_ONLY[] = {
    {0x00A2, 0x8191}, {0x00A3, 0x8192}, {0x00A5, 0x005C}, {0x00AC, 0x81CA}, {0x2014, 0x815C},
    {0x2016, 0x8161}, {0x203E, 0x007E}, {0x2212, 0x817C}, {0x301C, 0x8160},
};

// The code that each BMP character is written as (0: none), made from the table once.
const std::vector<uint16_t>& encoding() {
    static const std::vector<uint16_t> table = [] {
        std::vector<uint16_t> codes(0x10000, 0);
        for (int b = 1; b < 0x80; ++b) codes[b] = static_cast<uint16_t>(b);
        for (int b = 0xA1; b <= 0xDF; ++b) codes[0xFF61 + b - 0xA1] = static_cast<uint16_t>(b);
        const auto take = [&](bool extensions) {
            for (int lead = 0x81; lead <= 0xFC; ++lead) {
                if (!is_sjis_lead(static_cast<uint8_t>(lead)) || (lead == 0xED || lead == 0xEE) != extensions)
                    continue;
                const uint16_t* row = DOUBLE[sjis_table::lead_row(static_cast<uint8_t>(lead))];
                for (int t = 0; t < sjis_table::TRAILS; ++t)
                    if (row[t] != 0 && codes[row[t]] == 0) codes[row[t]] = static_cast<uint16_t>(lead << 8 | (t + 0x40));
            }
        };
        take(false);
        take(true);
        for (const auto& [character, code] : WRITTEN_ONLY) codes[character] = code;
        return codes;
    }();
    return table;
}

// How many bytes a sequence that is no character (or has no Shift-JIS form) is dropped
// with: as many as its first byte's bits claim, 1 for a byte that leads nothing, as the
// C library's converter skips them.
size_t dropped_length(uint8_t lead) {
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

void put_utf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// UTF-8 to Shift-JIS, each sequence that cannot be converted dropped (with as many bytes
// as its first byte says it has); `dropped` tells whether there was one.
std::string to_sjis(const std::string& utf8, bool& dropped) {
    const std::vector<uint16_t>& codes = encoding();
    const auto* bytes = reinterpret_cast<const uint8_t*>(utf8.data());
    std::string out;
    out.reserve(utf8.size());
    dropped = false;
    for (size_t i = 0; i < utf8.size();) {
        const Utf8Char c = utf8_char(utf8, i);
        const uint16_t code = c.length == 0 || c.code >= 0x10000 ? 0 : codes[c.code];
        if (code == 0 && (c.length == 0 || c.code != 0)) {
            dropped = true;
            i += std::min(dropped_length(bytes[i]), utf8.size() - i);
            continue;
        }
        if (code < 0x100) {
            out += static_cast<char>(code);
        } else {
            out += static_cast<char>(code >> 8);
            out += static_cast<char>(code & 0xFF);
        }
        i += c.length;
    }
    return out;
}

}  // namespace

uint16_t sjis_to_jis(uint8_t lead, uint8_t trail) {
    if (!is_sjis_lead(lead) || lead >= 0xF0 || !is_sjis_trail(trail)) return 0;
    int row = (lead - (lead >= 0xE0 ? 0xB0 : 0x70)) * 2;
    int cell;
    if (trail >= 0x9F) {
        cell = trail - 0x7E;
    } else {
        --row;
        cell = trail - (trail >= 0x80 ? 0x20 : 0x1F);
    }
    return static_cast<uint16_t>(row << 8 | cell);
}

std::string sjis_to_utf8(const std::string& sjis) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(sjis.data());
    std::string out;
    out.reserve(sjis.size() * 3 / 2);
    for (size_t i = 0; i < sjis.size();) {
        const uint8_t b = bytes[i];
        if (b < 0x80) {
            out += static_cast<char>(b);
            ++i;
        } else if (b >= 0xA1 && b <= 0xDF) {
            put_utf8(out, 0xFF61u + b - 0xA1);
            ++i;
        } else if (const uint16_t c = is_sjis_lead(b) && i + 1 < sjis.size() && is_sjis_trail(bytes[i + 1])
                                          ? DOUBLE[sjis_table::lead_row(b)][bytes[i + 1] - 0x40]
                                          : 0;
                   c != 0) {
            put_utf8(out, c);
            i += 2;
        } else {
            // A byte that starts no character, or a pair that is none: the one byte
            // replaced, and the next read afresh.
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return out;
}

std::string utf8_to_sjis(const std::string& utf8) {
    bool dropped;
    return to_sjis(utf8, dropped);
}

std::optional<std::string> utf8_to_sjis_exact(const std::string& utf8) {
    bool dropped;
    std::string sjis = to_sjis(utf8, dropped);
    if (dropped) return std::nullopt;
    return sjis;
}

}  // namespace text
