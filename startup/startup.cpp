// Start-up and shutdown of the toolkit: the mouse and plane-count checks, EMS, the key
// strings, the single-byte font, the graphics BIOS (LIO) with its screen mode and
// palette, both screens, the text cursor and function-key row, the vector 15h blink
// handler and the root window; and the shutdown that hands all of it back.
#include "startup/startup.h"

#include <cstring>

#include "display/display.h"
#include "input/input.h"
#include "wm/wm.h"

namespace {

// Writes a text and the line end as one console line.
void write_line(const uint8_t* text) {
    static const uint8_t crlf[] = {'\r', '\n'};
    pc98::dos_write(text, std::strlen(reinterpret_cast<const char*>(text)));
    pc98::dos_write(crlf, sizeof crlf);
}

constexpr uint16_t USER_CHAR = 0x765D;

}  // namespace

StartupState startup_state;

void startup_reset() { reset_state(startup_state); }

// The console's key strings while the program runs: no function-key strings, one byte
// for each editing key (ROLL UP and ROLL DOWN send nothing).
const KeyStrings key_table = {
    {},
    {{}, {}, {0x11}, {0x7F}, {0x1E}, {0x1D}, {0x1C}, {0x1F}, {0x0C}, {0x01}, {0x0B}},
};

// User character 765Dh: a boxed return arrow, 16x16.
const uint8_t user_glyph[34] = {
    0x02, 0x02,
    0x00, 0x00, 0x00, 0x00, 0x3F, 0xFC, 0x20, 0x04, 0x20, 0x74, 0x20, 0x54, 0x22, 0x54,
    0x26, 0x54, 0x2B, 0x94, 0x30, 0x24, 0x2B, 0xC4, 0x26, 0x04, 0x22, 0x04, 0x3F, 0xFC,
    0x00, 0x00, 0x00, 0x00,
};

void display_start(int16_t cell_w, int16_t cell_h, uint16_t convention,
                   const char* font_name, int16_t planes) {
    if (mouse_reset() == 0) {
        write_line("マウスドライバが組み込まれていません。"_sj);
        pc98::dos_exit(0);
    }
    if (planes < 3 || planes > 4) {
        write_line("無効なパラメータが指定されました。"_sj);
        pc98::dos_exit(0);
    }
    set_planes(planes);

    ems_available = ems_detect();
    pc98::dc_read_key_strings(saved_keys);
    pc98::dc_set_key_strings(reinterpret_cast<const uint8_t*>(&key_table));
    load_font(font_name);
    mouse_convention = convention;
    graphics_start();
    pc98::dc_clear_text_screen();
    pc98::crt_cursor_hide();
    write_line("\x1b[>1h"_sj);
    pc98::crt_kcg_mode(1);
    saved_int15 = pc98::get_vector(0x15);
    pc98::set_vector(0x15, pc98::Vector{0, 0, &blink_interrupt});
    init_root_window(cell_w, cell_h);
}

void display_stop() {
    mouse_hide();
    for (Window* w = window_stack; w != nullptr;) {
        Window* below = w->next;
        window_release(w);
        w = below;
    }
    // The records are gone: nothing may reach them through the stack or as the
    // current window any more.
    window_stack = nullptr;
    current_window = &root_window;

    pc98::crt_kcg_mode(0);
    pc98::set_vector(0x15, saved_int15);
    pc98::crt_define_char(USER_CHAR, saved_glyph);
    pc98::dc_set_key_strings(saved_keys);
    set_palette_16();
    clear_graphics();
    pc98::dc_clear_text_screen();
    lio_color1(0, 0, 7, 0);
    lio_screen(3, 0, 0, 1);
    pc98::crt_cursor_show();
    write_line("\x1b[>1l"_sj);
}

void init_root_window(int16_t cell_w, int16_t cell_h) {
    set_root_window(cell_w, cell_h);
    mouse_x = 320;
    mouse_y = 200;
    mouse_set_position(320, 200);
    pc98::crt_read_font(USER_CHAR, saved_glyph);
    pc98::crt_define_char(USER_CHAR, user_glyph);
}

