// A small program for the hosts' whole-program tests, built on the machine's services
// alone: it draws a test picture in 16 colours, then reports on the console every key
// byte (a Shift-JIS pair as its character too), every mouse change and, on 't', the
// timer ticks counted by its own vector 15h handler. A left click paints an 8x8 square
// at the pointer, a right click clears the squares. 'q' ends it with status 0, 'x' with 7.
#include <cstdio>
#include <cstring>

#include "zkedit/entry.h"
#include "machine_program.h"
#include "pc98/lio.h"
#include "pc98/pc98.h"

namespace {

using machine_program::print;
using machine_program::ticks;

template <typename... Args>
void printf_console(const char* format, Args... args) {
    char line[96];
    std::snprintf(line, sizeof line, format, args...);
    print(line);
}

// The program hooks the LIO vectors to the ROM's entry points, as every LIO user does.
void hook_lio() {
    const uint8_t* rom = pc98::segment(0xF990);
    for (int k = 0; k < 16; ++k) {
        uint16_t offset = static_cast<uint16_t>(rom[6 + 4 * k] | rom[7 + 4 * k] << 8);
        pc98::set_vector(static_cast<uint8_t>(0xA0 + k), pc98::Vector{0xF990, offset, nullptr});
    }
}

// Sixteen distinct colours: blue from bits 0-1, red from bits 2-3, green the index.
void set_palette() {
    pc98::LioGcolor1 mode{0, 0, 0, 15, 2};
    pc98::lio_call(0xA3, &mode);
    for (uint8_t c = 0; c < 16; ++c) {
        uint16_t blue = (c & 3) * 5, red = ((c >> 2) & 3) * 5, green = c;
        pc98::LioGcolor2 entry{c, static_cast<uint16_t>(blue | red << 4 | green << 8)};
        pc98::lio_call(0xA4, &entry);
    }
}

void fill_box(int x, int y, int w, int h, uint8_t colour) {
    for (int row = y; row < y + h && row < 400; ++row)
        for (int col = x; col < x + w && col < 640; ++col)
            for (int p = 0; p < 4; ++p) {
                uint8_t* plane = pc98::segment(static_cast<uint16_t>(p == 3 ? 0xE000 : 0xA800 + 0x800 * p));
                uint8_t bit = static_cast<uint8_t>(0x80 >> (col & 7));
                uint8_t& byte = plane[row * 80 + col / 8];
                byte = (colour >> p & 1) ? byte | bit : byte & ~bit;
            }
}

void draw_picture() {
    for (int c = 0; c < 16; ++c) fill_box(c * 40, 0, 40, 32, static_cast<uint8_t>(c));
    fill_box(0, 368, 640, 32, 9);
}

}  // namespace

int echo_program() {
    hook_lio();
    set_palette();
    draw_picture();
    machine_program::hook_timer();
    bool has_mouse = pc98::mouse_driver_reset() != 0;
    if (has_mouse) pc98::mouse_driver_show();
    print(has_mouse ? "echo: ready\r\n" : "echo: ready, no mouse\r\n");

    pc98::MouseRegs last = has_mouse ? pc98::mouse_driver_read() : pc98::MouseRegs{};
    int squares = 0;
    for (;;) {
        if (pc98::dos_key_available()) {
            uint8_t b = pc98::dos_read_key();
            bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
            if (lead) {
                uint8_t pair[3] = {b, pc98::dos_read_key(), 0};
                printf_console("key %02X %02X ", pair[0], pair[1]);
                print(reinterpret_cast<const char*>(pair));
                print("\r\n");
                continue;
            }
            printf_console("key %02X\r\n", b);
            if (b == 't') printf_console("ticks %u\r\n", static_cast<unsigned>(ticks));
            if (b == 'q' || b == 'x') {
                machine_program::unhook_timer();
                print("漢字で終了\r\n");
                pc98::dos_exit(b == 'q' ? 0 : 7);
            }
        }
        if (!has_mouse) continue;
        pc98::MouseRegs now = pc98::mouse_driver_read();
        if (now.ax == last.ax && now.bx == last.bx && now.cx == last.cx && now.dx == last.dx) continue;
        printf_console("mouse %u %u %s %s\r\n", now.cx, now.dx, now.ax ? "L" : "-", now.bx ? "R" : "-");
        if (now.ax && !last.ax)
            fill_box(now.cx & ~7, now.dx & ~7, 8, 8, static_cast<uint8_t>(1 + squares++ % 15));
        if (now.bx && !last.bx) {
            fill_box(0, 32, 640, 336, 0);
            squares = 0;
        }
        last = now;
    }
}

int main(int argc, char** argv) { return host::main(argc, argv, echo_program); }
