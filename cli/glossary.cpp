#include "cli/glossary.h"

#include <algorithm>
#include <cstdio>

#include "text/sjis.h"
#include "text/utf8.h"

namespace host {

namespace {

constexpr const char* CLOSES = "RETURN, y or a left click closes it (so do ESC, n and a right click)";
constexpr const char* FIELD_KEYS =
    "up to three of 0-9, +, - and . typed; RETURN: the next row; \xE2\x86\x91 \xE2\x86\x93: rows; "
    "\xE2\x86\x90 \xE2\x86\x92: within the field and on to the next column; HOME CLR blanks it; "
    "ESC or a right click ends the form";
constexpr const char* SWITCH_KEYS = "\xE2\x86\x91, \xE2\x86\x93 or a left click flips it; ESC or a right click ends it";

const GlossaryEntry ENTRIES[] = {
    {"Desktop", "☆ザルキオン パラメータ・エディタ☆", "Zarkion parameter editor", "The title line: the game's name.", ""},
    {"Slot menu", "ファイル", "File", "The slot menu: the ten slot files SAVE0.ZKN to SAVE9.ZKN.",
     "\xE2\x86\x91 \xE2\x86\x93 put the pointer on a slot; RETURN or a left click opens it; "
     "RETURN or a click off the slots asks whether to leave"},
    {"Weapon form", "== 現在の保有武器 (MAX.9) ==", "Weapons held now (at most 9)",
     "The weapon form: a row for each weapon of the slot.", "ESC or a right click ends the form"},
    {"Weapon form", "名   称", "Name", "The weapon's name and its second text, not edited here (zkedit set: weapons.N.name, weapons.N.suffix).", ""},
    {"Weapon form", "破壊力", "Power", "Destructive power: the first column of numbers.", FIELD_KEYS},
    {"Weapon form", "残弾", "Ammunition", "Rounds left: the second column.", FIELD_KEYS, "Ammo"},
    {"Weapon form", "消費量", "Consumption", "What a shot uses: the third column.", FIELD_KEYS, "Cons."},
    {"Item switch", "アイテム取得", "Item acquisition", "The item switch, after the weapon form.", SWITCH_KEYS, "Get items"},
    {"Item switch", "設定しない", "Do not set", "Ended so, the item flags stay as they are.", SWITCH_KEYS},
    {"Item switch", "すべて設定する", "Set all", "Ended so, every item flag is set.", SWITCH_KEYS},
    {"Expansion switch", "ﾘﾍﾟｱ,ｴﾈﾙｷﾞｰ,ｼｰﾙﾄﾞ,ﾒﾓﾘ", "Repair, energy, shield, memory",
     "The expansion switch, after the item switch.", SWITCH_KEYS, "Rep,Energy,Shield,Mem"},
    {"Expansion switch", "増設しない", "Do not expand", "Ended so, the four expansion values stay as they are.", SWITCH_KEYS,
     "No expand"},
    {"Expansion switch", "増設する", "Expand", "Ended so, all four expansion values are raised (to 80).", SWITCH_KEYS},
    {"Save question", "データをセーブします。", "The data will be saved.", "Asked after the expansion switch.", "",
     "The data will be saved"},
    {"Save question", "いいでしょうか？[y/n]", "Is that all right? [y/n]",
     "Yes writes the backup SAVEn.old (the slot as it was loaded), then SAVEn.ZKN; no writes nothing.",
     "y, RETURN or a left click: yes; n, ESC or a right click: no", "Is that OK? [y/n]"},
    {"Leave question", "エディタを終了します。", "The editor will end.", "Asked from the slot menu.", ""},
    {"Leave question", "いいですか？[y/n]", "All right? [y/n]", "Yes ends the editor; no goes back to the slot menu.",
     "y, RETURN or a left click: yes; n, ESC or a right click: no"},
    {"Message", "ファイルが見つかりません", "File not found",
     "The slot file is missing or read-only; after a save question, on the console with the file's name: "
     "the slot file is not in the folder (it was found along PATH).",
     CLOSES},
    {"Message", "読み込みに失敗しました", "Reading failed", "The slot file could not be read.", CLOSES},
    {"Message", "ファイルが作成できません", "The file cannot be created",
     "The backup SAVEn.old cannot be made: nothing was written.", CLOSES, "File cannot be created"},
    {"Message", "書き込みに失敗しました", "Writing failed",
     "In a box: the backup was not written, the slot file is untouched; on the console: the slot file was "
     "not written (the backup was).",
     CLOSES},
    {"Start-up", "マウスドライバが組み込まれていません。", "No mouse driver is installed.",
     "On the console, with --no-mouse; the editor ends.", ""},
    {"Start-up", "無効なパラメータが指定されました。", "An invalid parameter was given.",
     "On the console when the display is started with a plane count other than 3 or 4 (zkedit never does); the program ends.", ""},
};

const KeyLegend KEYS[] = {
    {"\xE2\x86\x91 \xE2\x86\x93 \xE2\x86\x90 \xE2\x86\x92", "move between slots, rows and fields"},
    {"RETURN, left click", "choose; confirm; the next field"},
    {"ESC, right click", "cancel; end the form or a switch"},
    {"y / n", "answer a question"},
    {"F11, Alt+Return", "full screen on or off"},
    {"F12", "a screenshot"},
};

std::string padded(const std::string& text, int columns) {
    const int used = text_columns(text);
    return text + std::string(used < columns ? columns - used : 1, ' ');
}

// Text for roff: backslashes and a leading dot or quote made harmless, '-' as a minus.
std::string roff(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\\') out += "\\e";
        else if (c == '-') out += "\\-";
        else out += c;
    }
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
    return out;
}

// A meaning as the start of a sentence: ended with a full stop unless it has one.
std::string sentence(std::string text) {
    if (!text.empty() && text.back() != '.') text += '.';
    return text;
}

// A JSON string: quotes, backslashes and control bytes escaped, UTF-8 as it is.
std::string json(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string markdown(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '|') out += "\\|";
        else out += c;
    }
    return out;
}

}  // namespace

std::span<const GlossaryEntry> glossary() { return ENTRIES; }
std::span<const KeyLegend> key_legend() { return KEYS; }

int text_columns(const std::string& utf8) {
    int columns = 0;
    for (size_t i = 0; i < utf8.size();) {
        // A byte that starts no character takes a column, as the terminal's U+FFFD for it.
        const text::Utf8Char ch = text::utf8_char(utf8, i);
        const char32_t c = ch.length == 0 ? U'\uFFFD' : ch.code;
        i += ch.length == 0 ? 1 : ch.length;
        // Wide: CJK symbols, kana, kanji, full-width forms; half-width katakana (FF61-FF9F) narrow.
        const bool wide = (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
                          (c >= 0xFF01 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || c == 0x2606;
        columns += wide ? 2 : 1;
    }
    return columns;
}

std::string glossary_help() {
    std::string out = "The screens in English (man zkedit, SCREENS, has the keys of each):\n";
    for (const GlossaryEntry& e : ENTRIES) out += "  " + padded(e.japanese, 30) + e.english + "\n";
    out += "Keys:\n";
    for (const KeyLegend& k : KEYS) out += "  " + padded(k.keys, 20) + k.does + "\n";
    return out;
}

std::string glossary_roff() {
    std::string out =
        ".SH SCREENS\n"
        "The program's screens are in Japanese, as the game's were.\n"
        "What each text means, and the keys that answer it:\n";
    std::string screen;
    for (const GlossaryEntry& e : ENTRIES) {
        if (screen != e.screen) {
            screen = e.screen;
            out += ".SS " + roff(screen) + "\n";
        }
        out += ".TP\n.B \"" + roff(e.japanese) + "\"\n" + roff(sentence(e.english));
        if (*e.about) out += std::string(" ") + roff(e.about);
        out += "\n";
        if (*e.keys) out += ".br\nKeys: " + roff(e.keys) + ".\n";
    }
    return out;
}

std::string glossary_markdown() {
    std::string out = "| Screen | Shown | Meaning | Keys |\n|---|---|---|---|\n";
    for (const GlossaryEntry& e : ENTRIES)
        out += "| " + markdown(e.screen) + " | " + markdown(e.japanese) + " | " +
               markdown(*e.about ? sentence(e.english) + " " + e.about : e.english) + " | " + markdown(e.keys) + " |\n";
    return out;
}

std::vector<DrawnWord> glossary_drawn_words() {
    std::vector<DrawnWord> words;
    for (const GlossaryEntry& e : ENTRIES)
        words.push_back({text::utf8_to_sjis(e.japanese), *e.drawn ? e.drawn : e.english, e.english});
    // Longest first: "ファイル" begins two of the messages.
    std::stable_sort(words.begin(), words.end(),
                     [](const DrawnWord& a, const DrawnWord& b) { return a.shown.size() > b.shown.size(); });
    return words;
}

std::string glossary_json() {
    std::string out = "{\"entries\": [";
    for (const GlossaryEntry& e : ENTRIES)
        out += std::string(&e == ENTRIES ? "" : ", ") + "{\"screen\": " + json(e.screen) + ", \"japanese\": " +
               json(e.japanese) + ", \"english\": " + json(e.english) + ", \"about\": " + json(e.about) +
               ", \"keys\": " + json(e.keys) + "}";
    out += "], \"keys\": [";
    for (const KeyLegend& k : KEYS)
        out += std::string(&k == KEYS ? "" : ", ") + "{\"keys\": " + json(k.keys) + ", \"does\": " + json(k.does) + "}";
    return out + "]}";
}

}  // namespace host
