#include "pc98/console.h"

#include <algorithm>
#include <cstring>

#include "pc98/machine.h"
#include "text/sjis.h"

namespace pc98 {

namespace {

constexpr uint8_t BEL = 0x07, BS = 0x08, TAB = 0x09, LF = 0x0A, CR = 0x0D, ESC = 0x1B;
constexpr size_t FKEY_SLOT = 16, EDIT_SLOT = 6;
constexpr size_t SHIFT_FKEYS = 10 * FKEY_SLOT;
constexpr size_t EDIT_KEYS = 20 * FKEY_SLOT;
constexpr size_t MAX_ESCAPE = 32;   // a longer "sequence" is garbage and is dropped

// Order of the 6-byte slots in the table.
enum EditSlot : size_t {
    ROLL_UP, ROLL_DOWN, INS, DEL, UP, LEFT, RIGHT, DOWN, HOME_CLR, HELP, SHIFT_HOME_CLR
};

// The strings of the console as DOS sets them up: the function keys send ESC and a
// letter, the cursor keys the cursor-movement control bytes, INS and DEL ESC P and
// ESC D; every other key sends nothing.
std::array<uint8_t, KEY_STRINGS_SIZE> default_key_strings() {
    std::array<uint8_t, KEY_STRINGS_SIZE> table = {};
    const char fkey_letters[] = "STUVWEJPQZ";
    for (size_t i = 0; i < 10; ++i) {
        table[i * FKEY_SLOT] = ESC;
        table[i * FKEY_SLOT + 1] = static_cast<uint8_t>(fkey_letters[i]);
    }
    auto edit = [&](EditSlot slot, std::initializer_list<uint8_t> bytes) {
        std::copy(bytes.begin(), bytes.end(), table.begin() + EDIT_KEYS + slot * EDIT_SLOT);
    };
    edit(INS, {ESC, 'P'});
    edit(DEL, {ESC, 'D'});
    edit(UP, {0x0B});
    edit(LEFT, {0x08});
    edit(RIGHT, {0x0C});
    edit(DOWN, {0x0A});
    return table;
}

}  // namespace

KeySlot key_slot(HostKey key) {
    const auto k = static_cast<size_t>(key);
    if (key >= HostKey::f1 && key <= HostKey::f10)
        return {(k - static_cast<size_t>(HostKey::f1)) * FKEY_SLOT, FKEY_SLOT};
    if (key >= HostKey::shift_f1 && key <= HostKey::shift_f10)
        return {SHIFT_FKEYS + (k - static_cast<size_t>(HostKey::shift_f1)) * FKEY_SLOT, FKEY_SLOT};
    auto edit = [](EditSlot slot) { return KeySlot{EDIT_KEYS + slot * EDIT_SLOT, EDIT_SLOT}; };
    switch (key) {
    case HostKey::roll_up: return edit(ROLL_UP);
    case HostKey::roll_down: return edit(ROLL_DOWN);
    case HostKey::ins: return edit(INS);
    case HostKey::del: return edit(DEL);
    case HostKey::up: return edit(UP);
    case HostKey::left: return edit(LEFT);
    case HostKey::right: return edit(RIGHT);
    case HostKey::down: return edit(DOWN);
    case HostKey::home_clr: return edit(HOME_CLR);
    case HostKey::help: return edit(HELP);
    case HostKey::shift_home_clr: return edit(SHIFT_HOME_CLR);
    default: return {0, 0};
    }
}

void TextLayer::clear() {
    cells.fill(TEXT_BLANK);
    cursor_x = cursor_y = 0;
}

Console::Console() : key_strings(default_key_strings()) {}

void Console::press(HostKey key) {
    switch (key) {
    case HostKey::esc: input.push_back(ESC); return;
    case HostKey::return_: input.push_back(CR); return;
    case HostKey::backspace: input.push_back(BS); return;
    case HostKey::tab: input.push_back(TAB); return;
    case HostKey::space: input.push_back(' '); return;
    default: break;
    }
    const KeySlot slot = key_slot(key);
    for (size_t i = 0; i < slot.size && key_strings[slot.offset + i] != 0; ++i)
        input.push_back(key_strings[slot.offset + i]);
}

void Console::press_ctrl(char letter) {
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    if (letter >= 'A' && letter <= 'Z') input.push_back(static_cast<uint8_t>(letter - 'A' + 1));
}

// Moves the first `rows` rows up by one; the last of them comes up blank.
void TextLayer::scroll(int rows) {
    std::copy(cells.begin() + TEXT_COLS, cells.begin() + rows * TEXT_COLS, cells.begin());
    std::fill_n(cells.begin() + (rows - 1) * TEXT_COLS, TEXT_COLS, TEXT_BLANK);
}

void Console::line_feed() {
    if (++text.cursor_y < text.rows()) return;
    text.scroll(text.rows());
    text.cursor_y = text.rows() - 1;
}

void Console::put(uint8_t lead, uint8_t trail) {
    const int width = trail ? 2 : 1;
    if (text.cursor_x + width > TEXT_COLS) {   // a pair is never split over two lines
        text.cursor_x = 0;
        line_feed();
    }
    uint8_t* cell = &text.cells[text.cursor_y * TEXT_COLS + text.cursor_x];
    cell[0] = lead;
    if (trail) cell[1] = trail;
    text.cursor_x += width;
    if (text.cursor_x == TEXT_COLS) {
        text.cursor_x = 0;
        line_feed();
    }
}

void Console::end_escape() {
    if (escape == "\x1B[>1h") {
        text.function_row = false;
    } else if (escape == "\x1B[>1l" && !text.function_row) {
        // The row comes back over the last line: text there moves up out of its way.
        text.function_row = true;
        if (text.cursor_y >= text.rows()) {
            text.scroll(TEXT_ROWS);
            text.cursor_y = text.rows() - 1;
        }
    }
    escape.clear();
}

ConsoleOutput Console::write(uint8_t b) {
    const std::string byte(1, static_cast<char>(b));
    if (!escape.empty()) {
        escape += byte;
        const auto last = static_cast<uint8_t>(escape.back());
        const bool done = escape.size() == MAX_ESCAPE ||
                          (escape.size() == 2 && b != '[' && b != '=') ||   // ESC and one byte
                          (escape[1] == '[' && escape.size() > 2 && last >= 0x40 && last <= 0x7E) ||
                          (escape[1] == '=' && escape.size() == 4);          // ESC = row column
        if (done) end_escape();
        return {byte, ""};
    }
    std::string utf8;
    if (pending_lead) {
        const uint8_t lead = pending_lead;
        pending_lead = 0;
        const std::string pair{static_cast<char>(lead), static_cast<char>(b)};
        if (text::is_sjis_trail(b)) {
            put(lead, b);
            utf8 = text::sjis_to_utf8(pair);
            return {utf8, utf8};
        }
        utf8 = text::sjis_to_utf8(std::string(1, static_cast<char>(lead)));   // a lone lead byte
    }
    std::string plain = utf8;
    switch (b) {
    case BEL: break;
    case BS:
        if (text.cursor_x > 0) --text.cursor_x;
        break;
    case TAB:   // DOS expands a tab to blanks up to the next multiple of 8
        do {
            put(TEXT_BLANK, 0);
            plain += ' ';
        } while (text.cursor_x % 8 != 0);
        break;
    case LF:
        line_feed();
        plain += '\n';
        break;
    case CR: text.cursor_x = 0; break;
    case ESC: escape = byte; break;
    default:
        if (b < 0x20 || b == 0x7F) break;   // other control bytes move nothing
        if (text::is_sjis_lead(b)) {
            pending_lead = b;
            return {utf8, plain};
        }
        put(b, 0);
        utf8 += text::sjis_to_utf8(byte);
        return {utf8, utf8};
    }
    return {utf8 + byte, plain};
}

// INT DCh CL=0Ch AX=0000h
void dc_read_key_strings(uint8_t* buffer) {
    Machine& m = machine();
    m.enter();
    std::copy(m.console.key_strings.begin(), m.console.key_strings.end(), buffer);
}

// INT DCh CL=0Dh AX=0000h
void dc_set_key_strings(const uint8_t* buffer) {
    Machine& m = machine();
    m.enter();
    std::copy(buffer, buffer + KEY_STRINGS_SIZE, m.console.key_strings.begin());
}

// INT DCh CL=10h AH=0Ah DL=02h
void dc_clear_text_screen() {
    Machine& m = machine();
    m.enter();
    m.console.text.clear();
}

// INT 21h AH=0Bh. Asking with nothing queued means the program is waiting.
bool dos_key_available() {
    Machine& m = machine();
    m.enter();
    if (m.console.input.empty()) m.idle_if_drained(Machine::Poll::console);
    m.idle_hint = {};   // it was for this poll
    return !m.console.input.empty();
}

// INT 21h AH=07h: waits, with the timer running, until the host gives a byte.
uint8_t dos_read_key() {
    Machine& m = machine();
    m.enter();
    while (m.console.input.empty()) {
        if (!m.host) throw std::logic_error("dos_read_key waits for a key but no host can give one");
        m.host->idle();
        m.enter();
    }
    m.idle_hint = {};   // it was for this poll
    const uint8_t b = m.console.input.front();
    m.console.input.pop_front();
    return b;
}

namespace {

// `text` with each of the words replaced, found at character boundaries only (a trail
// byte is never the start of a word).
std::string with_words(const uint8_t* data, size_t n, const std::vector<std::pair<std::string, std::string>>& words) {
    const std::string text(reinterpret_cast<const char*>(data), n);
    std::string out;
    for (size_t i = 0; i < n;) {
        const auto word = std::find_if(words.begin(), words.end(), [&](const auto& w) {
            return !w.first.empty() && text.compare(i, w.first.size(), w.first) == 0;
        });
        if (word != words.end()) {
            out += word->second;
            i += word->first.size();
            continue;
        }
        const size_t length = text::is_sjis_lead(data[i]) && i + 1 < n ? 2 : 1;
        out += text.substr(i, length);
        i += length;
    }
    return out;
}

}  // namespace

// INT 21h AH=40h to handle 1.
void dos_write(const uint8_t* data, size_t n) {
    Machine& m = machine();
    m.enter();
    std::string replaced;
    if (!m.config.console_words.empty()) {
        replaced = with_words(data, n, m.config.console_words);
        data = reinterpret_cast<const uint8_t*>(replaced.data());
        n = replaced.size();
    }
    ConsoleOutput out;
    for (size_t i = 0; i < n; ++i) {
        m.console.stdout_log += static_cast<char>(data[i]);
        const ConsoleOutput one = m.console.write(data[i]);
        out.stream += one.stream;
        out.text += one.text;
        if (data[i] == BEL && m.host) m.host->bell();
    }
    if (m.host && !out.stream.empty()) m.host->console_output(out);
}

}  // namespace pc98
