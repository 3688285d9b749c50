// The slot editor: loads the chosen slot, opens the weapon, item and expansion windows,
// runs the three editors in turn on the working image, asks whether to save, saves
// with a backup on yes, and closes its windows in reverse order.
#include "app/app.h"
#include "display/display.h"
#include "wm/wm.h"

namespace {

struct EditorWindow {
    int16_t x, y, cols, rows;
    const uint8_t* title;
};

}  // namespace

int16_t edit_slot() {
    if (load_slot(current_slot, &loaded_image, &working_image) != 0) return -1;

    const EditorWindow layout[3] = {
        {120, 48, 52, 12, "== 現在の保有武器 (MAX.9) =="_sj},
        {120, 304, 20, 1, "アイテム取得"_sj},
        {280, 304, 32, 1, "ﾘﾍﾟｱ,ｴﾈﾙｷﾞｰ,ｼｰﾙﾄﾞ,ﾒﾓﾘ"_sj},
    };
    Window* windows[3] = {};
    for (int i = 0; i < 3; ++i) {
        const EditorWindow& e = layout[i];
        windows[i] = window_open(e.x, e.y, e.cols, e.rows, 8, 18, 22, true);
        if (windows[i] == nullptr) {
            while (i-- > 0) window_close(windows[i]);
            return -1;
        }
    }
    for (int i = 0; i < 3; ++i) draw_title_frame(windows[i], layout[i].title, 0, 0, 7, 0);
    set_window_colors(windows[0], 0, 7);

    edit_weapons(windows[0], &working_image);
    switch_items(windows[1], &working_image);
    switch_expansions(windows[2], &working_image);

    if (confirm_save() == 1) {
        uint8_t backup_name[10];
        make_backup_name(current_slot, backup_name);
        save_slot(slot_names[current_slot], backup_name, &loaded_image, &working_image);
    }

    for (int i = 2; i >= 0; --i) window_close(windows[i]);
    return 0;
}
