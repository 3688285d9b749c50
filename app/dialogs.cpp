// The message box and the two yes/no questions: each opens its own dialog window, waits
// for one of its key codes and closes the window again, which restores the screen.
#include <cstring>

#include "app/app.h"
#include "display/display.h"
#include "wm/wm.h"

namespace {

struct BoxText {
    int16_t col, row;
    const uint8_t* text;
};

struct Box {
    int16_t x, y, cols, rows;
    int16_t text_colour, background_colour, frame_colour;
};

// 1 for a key code meaning yes, 0 for no, -1 for any other code.
int16_t answer_of(KeyCode k) {
    switch (k) {
    case KEY_ENTER: case 'Y': case 'y': case MOUSE_SELECT: return 1;
    case KEY_ESC: case 'N': case 'n': case MOUSE_CANCEL: return 0;
    default: return -1;
    }
}

// Opens the box, writes its texts and waits for an answer. Returns the answer, or -2
// when the window could not be opened (nothing was shown then).
int16_t run_box(const Box& box, const BoxText* texts, size_t count) {
    Window* w = window_open(box.x, box.y, box.cols, box.rows, 8, 18, 5, false);
    if (w == nullptr) return -2;
    draw_dialog_frame(w, box.text_colour, box.background_colour, box.frame_colour);
    for (size_t i = 0; i < count; ++i) put_string_at(w, texts[i].col, texts[i].row, texts[i].text);
    int16_t answer;
    do answer = answer_of(dialog_wait(w));
    while (answer < 0);
    window_close(w);
    return answer;
}

// A question that cannot be shown answers `unshown`.
int16_t ask(const Box& box, const BoxText* texts, size_t count, int16_t unshown) {
    const int16_t answer = run_box(box, texts, count);
    return answer == -2 ? unshown : answer;
}

}  // namespace

int16_t show_message(const uint8_t* text) {
    const auto length = static_cast<int16_t>(std::strlen(reinterpret_cast<const char*>(text)));
    const BoxText texts[] = {{0, 0, text}};
    const Box box = {380, 302, static_cast<int16_t>(length + 2), 1, 7, 2, 0};
    return run_box(box, texts, 1) == -2 ? 1 : 0;
}

int16_t confirm_exit() {
    const BoxText texts[] = {{2, 0, "エディタを終了します。"_sj}, {2, 1, "いいですか？[y/n]"_sj}};
    return ask({380, 301, 26, 2, 6, 1, 3}, texts, 2, 1);   // leaving goes on
}

int16_t confirm_save() {
    const BoxText texts[] = {{2, 1, "データをセーブします。"_sj},
                             {2, 2, "いいでしょうか？[y/n]"_sj}};
    // Nothing is written that the user was not asked about.
    return ask({380, 302, 30, 4, 6, 1, 0}, texts, 2, 0);
}
