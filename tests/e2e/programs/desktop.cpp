// A program for the whole-program test of the desktop: it starts the display as the
// editor does, draws the desktop, waits for one key and shuts the display down.
#include "app/app.h"
#include "display/display.h"
#include "zkedit/entry.h"
#include "pc98/pc98.h"
#include "startup/startup.h"

namespace {

int desktop_program() {
    display_start(8, 16, 0, "ank.fnt", 4);
    draw_desktop();
    pc98::dos_read_key();
    display_stop();
    return 0;
}

}  // namespace

int main(int argc, char** argv) { return host::main(argc, argv, desktop_program); }
