// Shift-JIS: the lead- and trail-byte tests of a double-byte character, its JIS X 0208
// code (what the font ROM is indexed by), and the conversions between Shift-JIS (CP932)
// and UTF-8 for the console mirror and typed host text. The text layer links nothing:
// the machine's console and frame renderer, FAT names, the save fields and the hosts'
// script reader all use these.
//
// Errors, throughout text/: nothing throws or prints. A check or parse that can refuse
// its input returns std::optional, none when it does (parse_decimal, utf8_length,
// utf8_to_sjis_exact); the caller words the message, naming the text with quote(). The
// rest never refuse: a lookup of one character gives 0 where there is none, as no code
// and no length is 0 (sjis_to_jis, utf8_char, the table); sjis_to_utf8 and
// utf8_to_sjis put U+FFFD for, or drop, what has no form in the other; printable shows
// any bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace text {

// 81h-9Fh and E0h-FCh start a double-byte character.
inline bool is_sjis_lead(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
// 40h-FCh except 7Fh end one.
inline bool is_sjis_trail(uint8_t b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }

// The JIS X 0208 code (row << 8 | cell, both 21h-7Eh) of a Shift-JIS pair; 0 when the
// pair has none. Lead bytes F0h-FCh pair with a trail byte but lie past JIS row 7Eh.
uint16_t sjis_to_jis(uint8_t lead, uint8_t trail);

std::string sjis_to_utf8(const std::string& sjis);  // undecodable bytes become U+FFFD
std::string utf8_to_sjis(const std::string& utf8);  // unconvertible characters dropped
// Every character converted, or nullopt when one has no Shift-JIS form or the text is
// not UTF-8 (for values that must be stored as given).
std::optional<std::string> utf8_to_sjis_exact(const std::string& utf8);

}  // namespace text
