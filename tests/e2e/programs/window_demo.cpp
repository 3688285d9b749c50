// A program for the window host's test: it draws a frame, shows the pointer, rings the
// bell once and ends by itself with status 0 after about half a second of the machine's
// clock, counted by its own vector 15h handler.
#include <cstring>

#include "zkedit/entry.h"
#include "machine_program.h"
#include "pc98/pc98.h"

namespace {

using machine_program::print;
using machine_program::ticks;

}  // namespace

int window_demo() {
    // A white frame around the screen on plane 0-2 (colour 7 of the default palette).
    for (int p = 0; p < 3; ++p) {
        uint8_t* plane = pc98::segment(static_cast<uint16_t>(0xA800 + 0x800 * p));
        std::memset(plane, 0xFF, 80 * 8);
        std::memset(plane + 392 * 80, 0xFF, 80 * 8);
        for (int y = 8; y < 392; ++y) {
            plane[y * 80] = 0xFF;
            plane[y * 80 + 79] = 0xFF;
        }
    }
    if (pc98::mouse_driver_reset()) pc98::mouse_driver_show();
    machine_program::hook_timer();
    print("window: shown\a\r\n");
    // Waits as an editor does, polling the keyboard; keys are ignored.
    while (ticks < 60)
        if (pc98::dos_key_available()) pc98::dos_read_key();
    machine_program::unhook_timer();
    print("window: done\r\n");
    pc98::dos_exit(0);
}

int main(int argc, char** argv) { return host::main(argc, argv, window_demo); }
