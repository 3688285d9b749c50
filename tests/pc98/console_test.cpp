/*
 * Tests the emulated console in both directions: host keys become bytes in the input queue, and
 * bytes written through DOS become text cells, a cursor position and logs. Key tests press a key
 * and compare the queue, with the default key strings or a table installed by the test. Output
 * tests write bytes and read back rows, cursor and stdout_log, or swap in a MirrorHost to see what
 * the host receives. Narrow literals hold Shift-JIS and u8 literals UTF-8, so the two sides of the
 * mirror are compared in their own encodings.
 */
#include "pc98/console.h"

#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pc98_fixture.h"

namespace {

using pc98::HostKey;
using test::MachineTest;
using Bytes = std::vector<uint8_t>;

class ConsoleTest : public MachineTest {
protected:
    pc98::Console& console() { return machine().console; }
    Bytes queued() { return Bytes(console().input.begin(), console().input.end()); }
    // Empties the queue first, so the result holds the bytes of this one key and nothing left from
    // an earlier press.
    Bytes press(HostKey k) {
        console().input.clear();
        console().press(k);
        return queued();
    }
    void write(const std::string& bytes) {
        pc98::dos_write(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    // Text of a row, its trailing blanks cut.
    std::string row(int r) {
        std::string s;
        for (int c = 0; c < pc98::TEXT_COLS; ++c) s += static_cast<char>(console().text.at(c, r));
        // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is an
        // empty string.
        return s.substr(0, s.find_last_not_of(' ') + 1);
    }
};

struct KeyCase {
    HostKey key;
    Bytes bytes;
};

TEST_F(ConsoleTest, DefaultKeyStringsAreThoseOfThePc98) {
    const KeyCase cases[] = {
        {HostKey::f1, {0x1B, 'S'}}, {HostKey::f2, {0x1B, 'T'}}, {HostKey::f3, {0x1B, 'U'}},
        {HostKey::f4, {0x1B, 'V'}}, {HostKey::f5, {0x1B, 'W'}}, {HostKey::f6, {0x1B, 'E'}},
        {HostKey::f7, {0x1B, 'J'}}, {HostKey::f8, {0x1B, 'P'}}, {HostKey::f9, {0x1B, 'Q'}},
        {HostKey::f10, {0x1B, 'Z'}},
        {HostKey::up, {0x0B}}, {HostKey::left, {0x08}}, {HostKey::right, {0x0C}},
        {HostKey::down, {0x0A}}, {HostKey::ins, {0x1B, 'P'}}, {HostKey::del, {0x1B, 'D'}},
        {HostKey::shift_f1, {}}, {HostKey::shift_f10, {}}, {HostKey::roll_up, {}},
        {HostKey::roll_down, {}}, {HostKey::home_clr, {}}, {HostKey::help, {}},
        {HostKey::shift_home_clr, {}},
        // Keys with a byte of their own, whatever the table says.
        {HostKey::esc, {0x1B}}, {HostKey::return_, {0x0D}}, {HostKey::backspace, {0x08}},
        {HostKey::tab, {0x09}}, {HostKey::space, {0x20}},
    };
    for (const KeyCase& c : cases) EXPECT_EQ(press(c.key), c.bytes) << int(c.key);
}

TEST_F(ConsoleTest, KeyStringTableReadsBackWhatWasSet) {
    std::array<uint8_t, pc98::KEY_STRINGS_SIZE> defaults{}, mine{}, read{};
    pc98::dc_read_key_strings(defaults.data());
    // The values climb by 7 modulo 256, so neighbouring bytes differ and a shifted or cut copy
    // would show up.
    for (size_t i = 0; i < mine.size(); ++i) mine[i] = static_cast<uint8_t>(i * 7 + 1);
    pc98::dc_set_key_strings(mine.data());
    pc98::dc_read_key_strings(read.data());
    EXPECT_EQ(read, mine);
    // Restoring the saved defaults must bring back working keys as well as equal bytes, which the
    // F1 press at the end confirms.
    pc98::dc_set_key_strings(defaults.data());
    pc98::dc_read_key_strings(read.data());
    EXPECT_EQ(read, defaults);
    EXPECT_EQ(press(HostKey::f1), (Bytes{0x1B, 'S'}));
}

TEST_F(ConsoleTest, HostKeysGoThroughAnInstalledTable) {
    // Slots: F1-F10 and SHIFT+F1-F10 of 16 bytes, then 6-byte slots for ROLL UP,
    // ROLL DOWN, INS, DEL, up, left, right, down, HOME CLR, HELP, SHIFT+HOME CLR.
    std::array<uint8_t, pc98::KEY_STRINGS_SIZE> table{};
    // The 20 function-key slots take 20 * 16 = 320 bytes, and the short slots follow. Slot 2 (INS)
    // starts at 332 and slot 10 at 380. Bytes not written stay zero and end a string shorter than
    // its slot.
    auto edit = [&](int slot, Bytes b) { std::copy(b.begin(), b.end(), table.begin() + 320 + 6 * slot); };
    edit(2, {0x11});
    edit(3, {0x7F});
    edit(4, {0x1E});
    edit(5, {0x1D});
    edit(6, {0x1C});
    edit(7, {0x1F});
    edit(8, {0x0C});
    edit(9, {0x01});
    edit(10, {'a', 'b', 'c', 'd', 'e', 'f'});   // a full slot has no terminating zero
    // F5 is slot 4, bytes 64..79, filled with 'A' to 'P' so that no zero ends it. Reading must
    // stop at the slot's 16 bytes and not run on into F6.
    for (int i = 0; i < 16; ++i) table[16 * 4 + i] = static_cast<uint8_t>('A' + i);  // F5, full
    table[16 * 12] = '!';                                                               // SHIFT+F3
    pc98::dc_set_key_strings(table.data());

    // F1 and ROLL UP have empty slots here and give no bytes, so a default string must not show
    // through. ESC and RETURN are not in the table and keep their bytes.
    const KeyCase cases[] = {
        {HostKey::ins, {0x11}}, {HostKey::del, {0x7F}}, {HostKey::up, {0x1E}},
        {HostKey::left, {0x1D}}, {HostKey::right, {0x1C}}, {HostKey::down, {0x1F}},
        {HostKey::home_clr, {0x0C}}, {HostKey::help, {0x01}},
        {HostKey::shift_home_clr, {'a', 'b', 'c', 'd', 'e', 'f'}},
        {HostKey::f1, {}}, {HostKey::roll_up, {}}, {HostKey::shift_f3, {'!'}},
        {HostKey::f5, {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P'}},
        {HostKey::esc, {0x1B}}, {HostKey::return_, {0x0D}},
    };
    for (const KeyCase& c : cases) EXPECT_EQ(press(c.key), c.bytes) << int(c.key);
}

TEST_F(ConsoleTest, CtrlLettersGiveControlBytes) {
    // Letters of either case map to 1..26, so 'z' gives 0x1A. A digit or '@' queues nothing, not
    // even a zero byte.
    const std::pair<char, Bytes> cases[] = {
        {'A', {0x01}}, {'a', {0x01}}, {'F', {0x06}}, {'z', {0x1A}}, {'Z', {0x1A}}, {'1', {}}, {'@', {}},
    };
    for (const auto& [letter, bytes] : cases) {
        console().input.clear();
        console().press_ctrl(letter);
        EXPECT_EQ(queued(), bytes) << letter;
    }
}

TEST_F(ConsoleTest, KeysAreReadInOrderWithoutEcho) {
    console().press(HostKey::f1);
    // The two bytes form one Shift-JIS character, yet the program reads them one at a time like
    // the two bytes of the F1 string.
    console().type_byte(0x82);
    console().type_byte(0xA0);
    EXPECT_TRUE(pc98::dos_key_available());
    Bytes got;
    for (int i = 0; i < 4; ++i) got.push_back(pc98::dos_read_key());
    EXPECT_EQ(got, (Bytes{0x1B, 'S', 0x82, 0xA0}));
    EXPECT_TRUE(console().input.empty());
    EXPECT_EQ(console().stdout_log, "");
    EXPECT_EQ(row(0), "");
}

struct TextCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> rows;   // the first rows as they read afterwards
    int cursor_x, cursor_y;
};

TEST_F(ConsoleTest, TextLayerPlacesCharacters) {
    const std::string wide = "漢";   // Shift-JIS, two bytes
    // In the tab case "ab" fills columns 0 and 1, the tab moves to column 8 and 'c' lands there,
    // leaving the cursor at 9. A pair that would start in column 79 moves whole to the next line
    // and leaves that column blank. Escape sequences are dropped with their parameters: ESC =
    // takes two more bytes, ESC * none.
    const TextCase cases[] = {
        {"plain", "abc", {"abc"}, 3, 0},
        {"double-byte pair takes two cells", "a" + wide + "b", {"a" + wide + "b"}, 4, 0},
        {"half-width katakana takes one", "\xB1\xB2", {"\xB1\xB2"}, 2, 0},
        {"CR returns to the line start", "abc\rX", {"Xbc"}, 1, 0},
        {"LF goes down without returning", "ab\ncd", {"ab", "  cd"}, 4, 1},
        {"CR LF", "ab\r\ncd", {"ab", "cd"}, 2, 1},
        {"BS moves back, erases nothing", "abc\b\bX", {"aXc"}, 2, 0},
        {"BS stops at the line start", "\b\bab", {"ab"}, 2, 0},
        {"TAB goes to the next multiple of 8", "ab\tc", {"ab      c"}, 9, 0},
        {"line wraps after column 79", std::string(80, 'x') + "y", {std::string(80, 'x'), "y"}, 1, 1},
        {"a pair does not split over lines", std::string(79, 'x') + wide,
         {std::string(79, 'x'), wide}, 2, 1},
        {"bell places nothing", "a\ab", {"ab"}, 2, 0},
        {"other escape sequences are swallowed", "a\x1B[2Jb\x1B[12;5Hc\x1B=!!d\x1B*e",
         {"abcde"}, 5, 0},
        {"function-row sequences place nothing", "\x1B[>1ha\x1B[>1lb", {"ab"}, 2, 0},
    };
    for (const TextCase& c : cases) {
        // A fresh machine for each case gives an empty screen, the cursor at (0, 0) and an empty
        // log, so no case depends on the one before.
        remake(test::test_config());
        write(c.bytes);
        for (size_t r = 0; r < c.rows.size(); ++r) EXPECT_EQ(row(static_cast<int>(r)), c.rows[r]) << c.name;
        EXPECT_EQ(console().text.cursor_x, c.cursor_x) << c.name;
        EXPECT_EQ(console().text.cursor_y, c.cursor_y) << c.name;
        // The log keeps the raw bytes, including the control bytes and sequences that place no
        // text.
        EXPECT_EQ(console().stdout_log, c.bytes) << c.name;
    }
}

TEST_F(ConsoleTest, ALeadByteWaitsForItsTrailAcrossWrites) {
    // A lead byte alone draws nothing and is held until the next write, when the pair takes two
    // cells.
    write("\x8A");
    EXPECT_EQ(row(0), "");
    write("\xBF");
    EXPECT_EQ(row(0), "\x8A\xBF");
    EXPECT_EQ(console().text.cursor_x, 2);
}

TEST_F(ConsoleTest, FunctionRowSequencesSwitchTheRowAndTheRowsInUse) {
    EXPECT_TRUE(console().text.function_row);
    // The function-key row takes the bottom line of the screen, leaving 24 of the 25 rows for
    // text.
    EXPECT_EQ(console().text.rows(), 24);
    write("\x1B[>1h\r\n");
    EXPECT_FALSE(console().text.function_row);
    EXPECT_EQ(console().text.rows(), 25);
    write("\x1B[>1l\r\n");
    EXPECT_TRUE(console().text.function_row);
}

TEST_F(ConsoleTest, OutputScrollsAboveTheFunctionRow) {
    for (int i = 0; i < 30; ++i) write("line " + std::to_string(i) + "\r\n");
    // 24 rows while the function-key row is shown: lines 7..29 and the empty cursor row.
    EXPECT_EQ(row(0), "line 7");
    EXPECT_EQ(row(22), "line 29");
    EXPECT_EQ(row(23), "");
    EXPECT_EQ(row(24), "");
    EXPECT_EQ(console().text.cursor_y, 23);

    write("\x1B[>1h");
    for (int i = 30; i < 32; ++i) write("line " + std::to_string(i) + "\r\n");
    EXPECT_EQ(row(23), "line 31");
    EXPECT_EQ(row(24), "");
    EXPECT_EQ(console().text.cursor_y, 24);

    // The row comes back: the text on the last line moves up out of its way.
    write("x\x1B[>1l");
    EXPECT_EQ(row(23), "x");
    EXPECT_EQ(row(22), "line 31");
    EXPECT_EQ(console().text.cursor_y, 23);
}

TEST_F(ConsoleTest, ClearTextScreenBlanksEverything) {
    write("abc\r\ndef");
    pc98::dc_clear_text_screen();
    // Goes over all TEXT_ROWS, the function-key row's line included.
    for (int r = 0; r < pc98::TEXT_ROWS; ++r) EXPECT_EQ(row(r), "");
    EXPECT_EQ(console().text.cursor_x, 0);
    EXPECT_EQ(console().text.cursor_y, 0);
}

// Collects what the console sends to the host: out gets the full stream with control bytes, text
// only the readable part.
class MirrorHost : public test::TestHost {
public:
    std::string out, text;
    void console_output(const pc98::ConsoleOutput& o) override {
        out += o.stream;
        text += o.text;
    }
};

TEST_F(ConsoleTest, OutputIsMirroredToTheHostAsUtf8AndBelRings) {
    MirrorHost mirror;
    machine().host = &mirror;
    write("マウス\a ok\r\n\x1B[>1h");
    EXPECT_EQ(mirror.out, test::utf8(u8"マウス\a ok\r\n\x1B[>1h"));
    // The text part drops the bell, the CR and the escape sequence and keeps the LF as the line
    // end.
    EXPECT_EQ(mirror.text, test::utf8(u8"マウス ok\n"));
    EXPECT_EQ(mirror.bells, 1);
    EXPECT_EQ(console().stdout_log, "マウス\a ok\r\n\x1B[>1h");
    // A pair split over two writes is mirrored once it is whole.
    mirror.out.clear();
    mirror.text.clear();
    write("\x88");
    EXPECT_EQ(mirror.out, "");
    write("\xA4");
    EXPECT_EQ(mirror.out, test::utf8(u8"愛"));
    EXPECT_EQ(mirror.text, test::utf8(u8"愛"));
    // mirror is a local, so the machine must go back to the fixture's host before it is destroyed.
    machine().host = &host;
}

// The plain text log keeps characters and line ends only; sequences split over writes
// are still left out whole.
TEST_F(ConsoleTest, TheTextLogHoldsOnlyTextAndLineEnds) {
    // Backspace is left out and not applied, so "ab\bc" gives "abc". The tab after one character
    // becomes 7 blanks, up to column 8. A lead byte followed by LF becomes a replacement
    // character, and the LF still counts as a line end.
    const std::pair<std::string, std::string> cases[] = {
        {"a\x1B[2Jb\x1B[12;5Hc\x1B=!!d\x1B*e", "abcde"},
        {"\x1B[>1h\r\nmenu\r\n\x1B[>1l\r\n", "\nmenu\n\n"},
        {"ab\bc\x01\x7F\x1A\a\a", "abc"},
        {"x\ty", "x       y"},   // the blanks of the tab, as the text layer shows them
        {"\x88\x0A", test::utf8(u8"\uFFFD\n")},   // a lone lead byte
    };
    for (const auto& [bytes, expected] : cases) {
        remake(test::test_config());
        MirrorHost mirror;
        machine().host = &mirror;
        // Writing single bytes cuts every sequence and pair at each possible point, so the parser
        // has to carry its state from one write to the next.
        for (char c : bytes) write(std::string(1, c));   // a byte at a time
        EXPECT_EQ(mirror.text, expected) << bytes;
        machine().host = &host;
    }
}

}  // namespace
