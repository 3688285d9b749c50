// The glossary of the program's screens for users who read no Japanese: each text the
// program shows (the slot menu's title, the weapon form's columns, the two switches, the
// questions and the messages) with its English meaning and the keys that answer it,
// and a short legend of the keys. It is the one home of these words: `zkedit --help`
// prints the short form, and the manual page's SCREENS section, the README's table and
// the web page's panel are made from it (zk_glossary; a test keeps the copies equal).
#pragma once

#include <span>
#include <string>
#include <vector>

namespace host {

struct GlossaryEntry {
    const char* screen;     // where it shows: "Slot menu", "Weapon form", ...
    const char* japanese;   // as the screen shows it, in UTF-8
    const char* english;    // its meaning, short
    const char* about;      // what it is or does, one sentence; may be ""
    const char* keys;       // the keys that answer it; "" for a label
    // What --english draws in its place, in no more bytes than the Japanese takes in
    // Shift-JIS (its cells on the screen); "" when `english` itself fits.
    const char* drawn = "";
};

struct KeyLegend {
    const char* keys;
    const char* does;
};

std::span<const GlossaryEntry> glossary();
std::span<const KeyLegend> key_legend();

// The short form for --help: a line an entry (Japanese, English) and the key legend.
std::string glossary_help();
// The manual page's section, from ".SH SCREENS" to its last line.
std::string glossary_roff();
// The README's table (Markdown).
std::string glossary_markdown();
// Both tables as a JSON document {"entries": [...], "keys": [...]}, for the web page.
std::string glossary_json();

// The screens' words for --english: each entry's Japanese as the program writes it
// (Shift-JIS), what is drawn instead in its cells (ASCII: `drawn`, else `english`), and
// the whole meaning for the console's lines, where nothing limits the length. Longest
// Japanese first, so that a word tried in that order never takes the beginning of a
// longer one.
struct DrawnWord {
    std::string shown, drawn, english;
};
std::vector<DrawnWord> glossary_drawn_words();

// Columns a UTF-8 text takes on a terminal: 2 for wide characters (kanji, kana,
// full-width forms), 1 for the rest (half-width katakana included).
int text_columns(const std::string& utf8);

}  // namespace host
