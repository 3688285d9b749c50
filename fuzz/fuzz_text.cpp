// Text output of arbitrary bytes into windows: the input is a run of commands that open
// and close windows (of any place and size that fits the screen, with or without a
// shadow) and write bytes into them or into the root window with put_string,
// put_bytes_at and print_at, at any column and row, with any attributes and colours.
// Nothing may crash or trip a sanitizer, and nothing may be written into the part of a
// plane's 64 KB segment that lies beyond the 32000 bytes shown, as long as the text
// stays on the screen as callers keep it. The windows are then
// closed and the display shut down, which must leave no window behind.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/app.h"
#include "display/display.h"
#include "input/input.h"
#include "pc98/machine.h"
#include "startup/startup.h"
#include "wm/wm.h"

namespace {

constexpr size_t MAX_WINDOWS = 8;
constexpr size_t MAX_TEXT = 200;

[[noreturn]] void fault(const char* what) {
    std::fprintf(stderr, "fuzz_text: %s\n", what);
    std::abort();
}

class Input {
public:
    Input(const uint8_t* data, size_t n) : p_(data), end_(data + n) {}
    bool more() const { return p_ < end_; }
    uint8_t byte() { return p_ < end_ ? *p_++ : 0; }
    int16_t word() { return int16_t(byte() | byte() << 8); }
    // Up to `max` bytes of text.
    std::vector<uint8_t> text(size_t max) {
        const size_t n = std::min<size_t>(byte() % (max + 1), size_t(end_ - p_));
        std::vector<uint8_t> t(p_, p_ + n);
        p_ += n;
        return t;
    }

private:
    const uint8_t* p_;
    const uint8_t* end_;
};

class NoInput : public pc98::HostPort {
public:
    void idle() override { fault("text output waited for input"); }
    void console_output(const pc98::ConsoleOutput&) override {}
};

void open_window(Input& in, std::vector<Window*>& windows) {
    const int16_t x = in.word() % 700 - 30;   // negative: centred
    const int16_t y = in.word() % 450 - 30;
    const int16_t cols = int16_t(1 + in.byte() % 80);
    const int16_t rows = int16_t(in.byte() % 22);
    static constexpr int16_t CELL_H[] = {16, 18, 20};
    const int16_t cell_h = CELL_H[in.byte() % 3];
    const int16_t title_h = int16_t(in.byte() % 32);
    const bool shadowed = in.byte() & 1;
    // Callers keep a window within the screen.
    const int width = (cols + shadowed) * 8;
    const int height = rows * cell_h + title_h + (shadowed ? 8 : 0) + 8;
    if (width > 640 || height > 400 || windows.size() >= MAX_WINDOWS) return;
    if (Window* w = window_open(x, y, cols, rows, 8, cell_h, title_h, shadowed))
        windows.push_back(w);
}

// Callers keep every glyph within the screen (the layer clips nothing, and offsets wrap
// within the segment as on the machine). True when the glyphs of `text`, drawn from the
// window's text position as put_char moves it, stay on the screen: up to 16 pixels wide
// (doubled when wide) and one byte more when slanted, up to 32 rows (doubled when tall).
bool fits(const Window* w, const std::vector<uint8_t>& text) {
    const int step = (w->attr & ATTR_WIDE) + 1;
    const int width = 16 * step + 8;
    const int height = (w->attr & ATTR_TALL) ? 64 : 32;
    if (w->cur_y < 0 || w->cur_y + height > 400) return false;
    int x = w->cur_x;
    bool lead = pending_lead != 0;
    for (uint8_t c : text) {
        const bool draws = lead || !((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC) || c == 0x08);
        if (draws && (x < 0 || x + width > 640)) return false;
        if (lead) {
            x += 2 * step * w->cell_w;
            lead = false;
        } else if ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) {
            lead = true;
        } else {
            x += (c == 0x08 ? -step : step) * w->cell_w;
        }
    }
    return true;
}

void write_text(Input& in, std::vector<Window*>& windows, uint8_t op) {
    const size_t pick = in.byte() % (windows.size() + 1);
    Window* w = pick == windows.size() ? &root_window : windows[pick];
    const auto col = int16_t(int8_t(in.byte()));
    const auto row = int16_t(int8_t(in.byte()));
    update_attr(w, in.byte() & 0x1F, ATTR_ASSIGN);
    const int16_t fg = int16_t(in.byte() % 17) - 1;   // -1 keeps the colour
    const int16_t bg = int16_t(in.byte() % 17) - 1;
    set_window_colors(w, fg < 0 ? w->fg : fg, bg < 0 ? w->bg : bg);
    std::vector<uint8_t> text = in.text(MAX_TEXT);
    set_text_position(w, col, row);
    // What each call draws: up to the NUL; put_bytes_at all n bytes but a last lead
    // byte; print_at at most the 85 bytes of its buffer.
    std::vector<uint8_t> drawn = text;
    if (op != 1) drawn.erase(std::find(drawn.begin(), drawn.end(), 0), drawn.end());
    if (op == 2 && drawn.size() > 85) drawn.resize(85);
    if (!fits(w, drawn)) return;
    switch (op) {
    case 0:
        text.push_back(0);
        put_string(w, text.data());
        break;
    case 1:
        // put_bytes_at draws exactly n bytes: a NUL among them is a character too.
        if (!text.empty()) put_bytes_at(w, col, row, text.data(), int16_t(text.size()));
        break;
    default:
        text.push_back(0);
        print_at(w, col, row, "%s", reinterpret_cast<const char*>(text.data()));
        break;
    }
    set_colors(fg, bg);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const auto fonts = pc98::FontRom::load();
    static NoInput host;
    pc98::MachineConfig config;
    config.fonts = fonts;
    pc98::Machine machine(config);
    machine.host = &host;
    program_reset();
    display_start(8, 16, 0, nullptr, 4);

    Input in(data, size);
    std::vector<Window*> windows;
    while (in.more()) {
        const uint8_t op = in.byte() % 6;
        if (op == 0) {
            open_window(in, windows);
        } else if (op == 1) {
            if (windows.empty()) continue;
            const size_t k = in.byte() % windows.size();
            // Closing a covered window may fail for want of memory; it then stays open.
            window_close(windows[k]);
            bool still_open = false;
            for (Window* s = window_stack; s != nullptr; s = s->next) still_open |= s == windows[k];
            if (!still_open) windows.erase(windows.begin() + long(k));
        } else {
            write_text(in, windows, uint8_t(op - 2));
        }
        static const std::vector<uint8_t> zeros(pc98::PLANE_BACKING - pc98::PLANE_BYTES, 0);
        for (const auto& plane : machine.vram.planes)
            if (std::memcmp(plane.data() + pc98::PLANE_BYTES, zeros.data(), zeros.size()) != 0)
                fault("a write beyond the shown part of a plane");
    }
    while (!windows.empty()) {
        window_close(windows.back());
        windows.pop_back();
    }
    if (window_stack != nullptr) fault("a window is left on the stack");
    display_stop();
    machine.host = nullptr;
    return 0;
}
