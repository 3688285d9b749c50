// The Shift-JIS table (code page 932) that the conversions of sjis.h read: the Unicode
// character of every double-byte code, 0 where a code has none. The single bytes are
// ASCII (00h-7Fh) and the half-width katakana (A1h-DFh: U+FF61-U+FF9F); 80h, A0h and
// FDh-FFh are no character.
#pragma once

#include <cstdint>

namespace text::sjis_table {

constexpr int LEADS = 60;     // 81h-9Fh, E0h-FCh
constexpr int TRAILS = 189;   // 40h-FCh (7Fh is no trail byte: its entries are 0)

extern const uint16_t DOUBLE[LEADS][TRAILS];

// The row of DOUBLE of a lead byte (is_sjis_lead).
inline int lead_row(uint8_t lead) { return lead <= 0x9F ? lead - 0x81 : lead - 0xE0 + 0x1F; }

}  // namespace text::sjis_table
