// A program for the whole-program test of forms: a framed window with two numeric fields
// and two text fields (one taking kanji, one digits only), linked top to bottom, with a
// hot zone over each field. Every time the form ends it prints the four buffers and the
// code that ended it; KEY_ENTER from the last field runs the form again from the first,
// KEY_ESC or the right button ends the program.
#include <cstdio>
#include <cstring>

#include "display/display.h"
#include "zkedit/entry.h"
#include "input/input.h"
#include "pc98/pc98.h"
#include "startup/startup.h"
#include "wm/wm.h"

namespace {

uint8_t power[3];
uint8_t rate[6];
uint8_t name[17];   // 16 bytes and the terminator FIELD_TERMINATE stores
uint8_t code[5];

void write(const void* data, size_t n) {
    pc98::dos_write(static_cast<const uint8_t*>(data), n);
}

void write_field(const char* label, const uint8_t* text, size_t n) {
    write(label, std::strlen(label));
    write("[", 1);
    write(text, n);
    write("] ", 2);
}

int form_program() {
    display_start(8, 16, 0, "ank.fnt", 4);
    Window* w = window_open(80, 96, 32, 6, 8, 18, 20, true);
    if (w == nullptr) {
        display_stop();
        return 1;
    }
    draw_title_frame(w, "フォーム"_sj, 0, 0, 7, 0);
    put_string_at(w, 1, 1, "威力"_sj);
    put_string_at(w, 1, 2, "倍率"_sj);
    put_string_at(w, 1, 3, "名前"_sj);
    put_string_at(w, 1, 4, "番号"_sj);

    std::memcpy(power, " 10", 3);
    std::memcpy(rate, "  1.00", 6);
    std::memcpy(name, "ななし          "_sj, 16);
    name[16] = 0;
    std::memcpy(code, "00000", 5);

    FieldDesc fields[4] = {
        {power, 12, 1, 3, 0, 0, 1, -1, 1, -1, -1},
        {rate, 12, 2, 6, 2, 0, 2, 0, 2, -1, -1},
        {name, 12, 3, 16, FIELD_TEXT, FIELD_KANJI | FIELD_TERMINATE, 3, 1, 3, -1, -1},
        {code, 12, 4, 5, FIELD_TEXT, FIELD_DIGITS, -1, 2, -1, -1, -1},
    };
    HotZone zones[5] = {{12, 1, 3, 0}, {12, 2, 6, 0}, {12, 3, 16, 0}, {12, 4, 5, 0}, {0, 0, 0, 0}};
    for (int i = 0; i < 4; ++i) put_bytes_at(w, fields[i].col, fields[i].row, fields[i].text, fields[i].width);

    for (;;) {
        const KeyCode k = form_run(w, fields, 0, zones, 4);
        write_field("power ", power, 3);
        write_field("rate ", rate, 6);
        write_field("name ", name, 16);
        write_field("code ", code, 5);
        char line[32];
        const int n = std::snprintf(line, sizeof line, "end %04X\r\n", k);
        write(line, static_cast<size_t>(n));
        if (k == KEY_ESC || k == MOUSE_CANCEL) break;
    }
    window_close(w);
    display_stop();
    return 0;
}

}  // namespace

int main(int argc, char** argv) { return host::main(argc, argv, form_program); }
