// Start-up and shutdown of the display layer: the mouse and plane-count checks, the key
// strings, the single-byte font, the graphics BIOS (LIO) with its screen mode and
// palette, both screens, the text cursor and function-key row, the vector 15h blink
// handler and the root window; and the shutdown that hands all of it back.
#include <cstring>

#include "display/display.h"
#include "input/input.h"
#include "platform/lio.h"
#include "wm/wm.h"

namespace {

// Writes a text and the line end as one console line.
void write_line(const uint8_t* text) {
    static const uint8_t crlf[] = {'\r', '\n'};
    pc98::dos_write(text, std::strlen(reinterpret_cast<const char*>(text)));
    pc98::dos_write(crlf, sizeof crlf);
}

// A field of the LIO parameter block at the start of lio_area.
template <typename T>
void lio_put(size_t offset, T value) {
    std::memcpy(lio_area + offset, &value, sizeof value);
}

// What INT C5h points at while the program runs: a bare return from interrupt.
void lio_iret() {}

constexpr uint16_t PLANE_SEGMENTS[4] = {0xA800, 0xB000, 0xB800, 0xE000};
constexpr uint16_t USER_CHAR = 0x765D;

}  // namespace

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
    plane_count = planes;
    for (int p = 0; p < 4; ++p) plane_table[p] = pc98::segment(PLANE_SEGMENTS[p]);

    ems_available = ems_detect();
    pc98::dc_read_key_strings(saved_keys);
    pc98::dc_set_key_strings(reinterpret_cast<const uint8_t*>(&key_table));
    load_font(font_name);
    mouse_convention = convention;
    lio_init();
    lio_screen(3, 0, 0, 1);
    if (plane_count == 4) {
        lio_color1(0, 0, 7, 2);
        set_palette_16();
    } else {
        lio_color1(0, 0, 7, 1);
        set_palette_8();
    }
    clear_graphics();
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

void load_font(const char* font_name) {
    if (font_name != nullptr) {
        int16_t file = pc98::dos_open(font_name, pc98::OpenMode::read);
        if (file >= 0) {
            // Whole 16-byte records only; glyphs beyond the end of a short file stay blank.
            uint8_t data[sizeof font_buffer];
            size_t got = 0;
            while (got < sizeof data) {
                int32_t n = pc98::dos_read(file, data + got, uint16_t(sizeof data - got));
                if (n <= 0) break;
                got += size_t(n);
            }
            pc98::dos_close(file);
            size_t whole = got / 16 * 16;
            std::memcpy(font_buffer, data, whole);
            std::memset(font_buffer + whole, 0, sizeof font_buffer - whole);
            return;
        }
    }
    for (int c = 0; c < 256; ++c) {
        uint8_t pattern[34];
        pc98::crt_read_font(uint16_t(0x8000 + c), pattern);
        std::memcpy(font_buffer + 16 * c, pattern + 2, 16);
    }
}

void lio_init() {
    // The parameter blocks go to the LIO as a pointer to lio_area itself; in this flat
    // memory model the normalised far address of the area is that same pointer.
    const uint8_t* rom = pc98::segment(0xF990);
    for (int k = 0; k < 16; ++k) {
        uint16_t entry = uint16_t(rom[6 + 4 * k] | (rom[7 + 4 * k] << 8));
        pc98::set_vector(uint8_t(0xA0 + k), pc98::Vector{0xF990, entry, nullptr});
    }
    pc98::set_vector(0xC5, pc98::Vector{0, 0, &lio_iret});
    pc98::lio_call(0xA0, lio_area);
}

void init_root_window(int16_t cell_w, int16_t cell_h) {
    root_window = Window{};
    root_window.x = 0;
    root_window.y = 0;
    root_window.cell_w = cell_w;
    root_window.cell_h = cell_h;
    root_window.cols = int16_t(640 / cell_w);
    root_window.rows = int16_t(400 / cell_h);
    root_window.width = 640;
    root_window.height = 400;
    root_window.shadow = 0;
    root_window.fg = text_fg;
    root_window.bg = text_bg;
    root_window.next = nullptr;
    root_window.attr = 0;
    root_window.title_h = 0;
    set_text_position(&root_window, 0, 0);
    mouse_x = 320;
    mouse_y = 200;
    mouse_set_position(320, 200);
    pc98::crt_read_font(USER_CHAR, saved_glyph);
    pc98::crt_define_char(USER_CHAR, user_glyph);
}

uint8_t lio_screen(uint8_t mode, uint8_t sw, uint8_t active, uint8_t display) {
    lio_put(offsetof(pc98::LioGscreen, mode), mode);
    lio_put(offsetof(pc98::LioGscreen, sw), sw);
    lio_put(offsetof(pc98::LioGscreen, active), active);
    lio_put(offsetof(pc98::LioGscreen, display), display);
    uint8_t status = pc98::lio_call(0xA1, lio_area);
    pc98::port_out(0x68, 0x08);
    return status;
}

uint8_t lio_color1(uint8_t background, uint8_t border, uint8_t foreground,
                   uint8_t palette_mode) {
    lio_put(offsetof(pc98::LioGcolor1, background), background);
    lio_put(offsetof(pc98::LioGcolor1, border), border);
    lio_put(offsetof(pc98::LioGcolor1, foreground), foreground);
    lio_put(offsetof(pc98::LioGcolor1, palette_mode), palette_mode);
    return pc98::lio_call(0xA3, lio_area);
}

uint8_t lio_color2(uint8_t index, uint16_t colour) {
    lio_put(offsetof(pc98::LioGcolor2, index), index);
    lio_put(offsetof(pc98::LioGcolor2, colour), colour);
    return pc98::lio_call(0xA4, lio_area);
}

void set_palette_16() {
    for (int i = 0; i < 16; ++i) {
        uint16_t level = i < 8 ? 0x0F : 0x0A;
        uint16_t colour = uint16_t(((i & 1) ? level : 0) + ((i & 2) ? level * 0x10 : 0) +
                                   ((i & 4) ? level * 0x100 : 0));
        lio_color2(uint8_t(i), colour);
    }
    lio_color2(8, 0x777);
}

void set_palette_8() {
    for (int i = 0; i < 16; ++i) {
        uint16_t colour = uint16_t(((i & 1) ? 0x00F : 0) + ((i & 2) ? 0x0F0 : 0) +
                                   ((i & 4) ? 0xF00 : 0));
        lio_color2(uint8_t(i), colour);
    }
}

void clear_graphics() {
    if (plane_count == 4) std::memset(pc98::segment(0xE000), 0, 32000);
    pc98::lio_call(0xA5, lio_area);
}
