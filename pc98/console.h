// The MS-DOS console of the PC-98 with the INT DCh extension: the programmable key
// strings (CL=0Ch read, CL=0Dh set: a 386-byte table of F1-F10 and SHIFT+F1-F10 in
// 16-byte slots, then ROLL UP, ROLL DOWN, INS, DEL, up, left, right, down, HOME CLR,
// HELP, SHIFT+HOME CLR in 6-byte slots), the keyboard input queue fed by host keys
// through that table (INT 21h AH=0Bh status, AH=07h unechoed read), and console output
// (INT 21h AH=40h to handle 1) into the 80x25 text layer (CL=10h AH=0Ah DL=02h clears
// it), mirrored to the host as UTF-8; BEL rings the bell.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>

#include "pc98/pc98.h"
#include "text/sjis.h"   // the conversions of the UTF-8 mirror

namespace pc98 {

// Keys of the host keyboard that the console turns into bytes.
enum class HostKey : uint8_t {
    esc, return_, backspace, tab, space,
    ins, del, up, down, left, right,
    home_clr, shift_home_clr, help, roll_up, roll_down,
    f1, f2, f3, f4, f5, f6, f7, f8, f9, f10,
    shift_f1, shift_f2, shift_f3, shift_f4, shift_f5,
    shift_f6, shift_f7, shift_f8, shift_f9, shift_f10,
};

constexpr int TEXT_COLS = 80;
constexpr int TEXT_ROWS = 25;
constexpr uint8_t TEXT_BLANK = 0x20;

struct TextLayer {
    // One byte per cell, TEXT_BLANK when empty; a double-byte character takes its cell
    // (lead byte) and the next (trail byte).
    std::array<uint8_t, TEXT_COLS * TEXT_ROWS> cells = {};
    int cursor_x = 0, cursor_y = 0;
    bool function_row = true;    // ESC[>1h hides it, ESC[>1l shows it

    TextLayer() { clear(); }
    void clear();                // every cell blank, cursor home
    void scroll(int rows);       // the first `rows` rows up by one line
    // Rows that text uses: the function-key row, while shown, takes the last one.
    int rows() const { return function_row ? TEXT_ROWS - 1 : TEXT_ROWS; }
    uint8_t at(int col, int row) const { return cells[row * TEXT_COLS + col]; }
};

// Where a key's string lies in the 386-byte table.
struct KeySlot {
    size_t offset;
    size_t size;
};
// The slot of a key that sends a programmable string; size 0 for a key with a fixed byte.
KeySlot key_slot(HostKey key);

// Console output as UTF-8, two ways: `stream` as the console's output carries it (control
// bytes and escape sequences as written), `text` as a plain text log of it: characters,
// the blanks a tab puts, and a line end ("\n") for each line feed; nothing of escape
// sequences, the bell, CR, BS or other control bytes.
struct ConsoleOutput {
    std::string stream, text;
};

struct Console {
    std::array<uint8_t, KEY_STRINGS_SIZE> key_strings = {};   // PC-98-like defaults, see console.cpp
    std::deque<uint8_t> input;
    TextLayer text;
    std::string escape;        // an escape sequence being collected
    uint8_t pending_lead = 0;  // a Shift-JIS lead byte waiting for its trail byte
    std::string stdout_log;    // everything written, as bytes (for tests)

    Console();
    // A host key: its fixed byte, or the bytes of its current key string.
    void press(HostKey key);
    // A typed character byte (Shift-JIS bytes come one at a time).
    void type_byte(uint8_t b) { input.push_back(b); }
    void press_ctrl(char letter);  // CTRL+A..CTRL+Z: 01h..1Ah
    // Output of one byte to the text layer; returns what it produced, as UTF-8.
    ConsoleOutput write(uint8_t b);

private:
    void put(uint8_t lead, uint8_t trail);   // trail 0: a single-byte character
    void line_feed();
    void end_escape();
};

}  // namespace pc98
