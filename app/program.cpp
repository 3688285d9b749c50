// The program entry and its main loop: the display brought up, the desktop painted, then
// the slot menu and the slot editor in turn until the user confirms leaving.
#include "app/app.h"
#include "display/display.h"
#include "startup/startup.h"
#include "wm/wm.h"

int zkedit_main() {
    display_start(8, 16, 0, "ank.fnt", 4);
    draw_desktop();
    while (run_slot_menu() == 0) edit_slot();
    display_stop();
    return 0;
}

int16_t run_slot_menu() {
    Window* w = window_open(160, 80, 16, 10, 8, 18, 20, false);
    if (w == nullptr) return -1;
    draw_title_frame(w, "ファイル"_sj, 0, 0, 6, 0);
    for (;;) {
        const int16_t r = grid_menu(w, slot_names, 1, 10, -1, -1, 1);
        if (r >= 0 && r <= 9) {
            current_slot = r;
            window_close(w);
            return 0;
        }
        // ENTER or a left click on no item (or no memory for the menu's zones).
        if (r == -1 && confirm_exit() == 1) {
            window_close(w);
            return 1;
        }
    }
}
