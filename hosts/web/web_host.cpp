#include "hosts/web/web_host.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "hosts/common/idle_wait.h"
#include "hosts/common/ticks.h"
#include "hosts/common/keymap.h"
#include "hosts/common/pointer_feed.h"

namespace host {

namespace {

// One page event, kept until the program's next wait takes it.
struct PageEvent {
    enum Kind : uint8_t { key_down, ctrl_letter, typed, pointer_move, button_change } kind;
    pc98::HostKey key = pc98::HostKey::esc;   // key_down
    char letter = 0;                          // ctrl_letter
    std::string text;                         // typed, UTF-8
    int x = 0, y = 0;                         // pointer_move, button_change: screen pixel
    bool left = true, down = true;            // button_change
};

std::deque<PageEvent> events;
bool restart_asked = false;
std::string asked_place = "/saves";   // the page's folder until it opens something
bool edit_open = false;               // the run's file report: a slot in edit (FileReport::edit_open)

// The page's side of the calls below is in web/page.js (Module.zk).
// The program's one wait: until the timer or a page event, whichever is first. Built for
// JavaScript Promise Integration, the promise it returns suspends the program (the
// loader hands this import over as a WebAssembly.Suspending, web/load.js); built with
// ASYNCIFY, the program's stack is put aside and taken up again.
EM_JS(void, page_sleep, (int ms), {
    var wait = function(wakeUp) {
        var timer = 0, woken = false;
        var done = function() {   // once: by the timer or by a page event, whichever is first
            if (woken) return;
            woken = true;
            if (timer) clearTimeout(timer);
            Module.zkWake = null;
            wakeUp();
        };
        if (ms >= 0) timer = setTimeout(done, ms);
        Module.zkWake = done;
    };
    if (typeof Asyncify !== 'undefined') return Asyncify.handleSleep(wait);
    return new Promise(wait);
});

// Called from an event handler inside the module: the sleeper is woken once the handler
// has returned, never in the middle of it.
EM_JS(void, page_wake, (), {
    var wake = Module.zkWake;
    if (wake) {
        Module.zkWake = null;
        Promise.resolve().then(wake);
    }
});

EM_JS(void, page_draw, (const uint8_t* rgba, int x, int y, int w, int h), {
    var pixels = new Uint8ClampedArray(HEAPU8.buffer, rgba, w * h * 4);
    Module.zk.draw(new ImageData(pixels, w, h), x, y);
});

EM_JS(void, page_beep, (), { Module.zk.beep(); });
EM_JS(void, page_screenshot, (), { Module.zk.screenshot(); });
EM_JS(void, page_fullscreen, (), { Module.zk.fullscreen(); });
EM_JS(void, page_files_written, (const char* names), { Module.zk.written(UTF8ToString(names)); });
EM_JS(void, page_activity, (const char* line), { Module.zk.activity(UTF8ToString(line)); });

// The screen pixel under a point of the browser window (clientX, clientY), as x * 1024 + y.
EM_JS(int, page_screen_point, (double client_x, double client_y), {
    var p = Module.zk.screenPoint(client_x, client_y);
    return p[0] * 1024 + p[1];
});

void push(PageEvent e) {
    events.push_back(std::move(e));
    page_wake();
}

EM_BOOL on_key(int, const EmscriptenKeyboardEvent* e, void*) {
    if (e->keyCode == 229) return EM_FALSE;   // an input method is composing: its keys
    const KeyAction a = map_dom_key(e->key, KeyModifiers{e->shiftKey != 0, e->ctrlKey != 0, e->altKey != 0,
                                                        e->metaKey != 0});
    switch (a.kind) {
    case KeyAction::key: push({PageEvent::key_down, a.host_key}); return EM_TRUE;
    case KeyAction::ctrl: push({PageEvent::ctrl_letter, {}, a.letter}); return EM_TRUE;
    case KeyAction::screenshot: page_screenshot(); return EM_TRUE;
    case KeyAction::fullscreen: page_fullscreen(); return EM_TRUE;
    case KeyAction::none: return EM_FALSE;   // a character: it comes as text
    }
    return EM_FALSE;
}

EM_BOOL on_mouse(int type, const EmscriptenMouseEvent* e, void*) {
    const int point = page_screen_point(e->clientX, e->clientY);
    PageEvent ev{type == EMSCRIPTEN_EVENT_MOUSEMOVE ? PageEvent::pointer_move : PageEvent::button_change};
    ev.x = point / 1024;
    ev.y = point % 1024;
    if (ev.kind == PageEvent::button_change) {
        if (e->button != 0 && e->button != 2) return EM_FALSE;   // left and right only
        ev.left = e->button == 0;
        ev.down = type == EMSCRIPTEN_EVENT_MOUSEDOWN;
    }
    const bool button = ev.kind == PageEvent::button_change;
    push(std::move(ev));
    return button ? EM_TRUE : EM_FALSE;   // no text selection or menu from a click
}

// Takes one page event in: keys and text into the console, the pointer into its feed.
void take(pc98::Machine& m, PointerFeed& pointer, const PageEvent& e) {
    switch (e.kind) {
    case PageEvent::key_down: m.console.press(e.key); break;
    case PageEvent::ctrl_letter: m.console.press_ctrl(e.letter); break;
    case PageEvent::typed:
        for (char c : text::utf8_to_sjis(e.text)) m.console.type_byte(static_cast<uint8_t>(c));
        break;
    case PageEvent::pointer_move: pointer.move(e.x, e.y); break;
    case PageEvent::button_change: pointer.button(e.x, e.y, e.left, e.down); break;
    }
}

std::vector<uint8_t> read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::map<std::string, std::vector<uint8_t>> folder_files(const std::string& folder) {
    std::map<std::string, std::vector<uint8_t>> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.is_regular_file(ec)) files[entry.path().filename().string()] = read_file(entry.path());
    return files;
}

}  // namespace

void listen_to_page(const char* canvas, const char* text_target) {
    emscripten_set_keydown_callback(text_target, nullptr, EM_TRUE, on_key);
    emscripten_set_mousemove_callback(canvas, nullptr, EM_TRUE, on_mouse);
    emscripten_set_mousedown_callback(canvas, nullptr, EM_TRUE, on_mouse);
    // A release outside the canvas still ends the press.
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, on_mouse);
}

void wait_for_restart() {
    while (!restart_asked) page_sleep(-1);
    restart_asked = false;
}

WebHost::WebHost(std::string folder) : folder_(std::move(folder)), seen_(folder_files(folder_)) {
    edit_open = false;
    rgba_.reserve(pc98::SCREEN_W * pc98::SCREEN_H * 4);
    report_.watch(pc98::machine().files);
}

WebHost::~WebHost() {
    if (pc98::machine_exists()) pc98::machine().files.watch = nullptr;
}

void WebHost::idle() {
    auto& m = pc98::machine();
    const pc98::IdleHint hint = std::exchange(m.idle_hint, {});   // used once
    // Ticks delivered since the last return: the program has not yet had a pass to act
    // on them (the blink interrupt only marks the cursor; the program's poll draws it).
    if (m.interrupts.ticks_delivered != ticks_seen_) {
        ticks_seen_ = m.interrupts.ticks_delivered;
        return;
    }
    // A button change held back until the program had read the move before it.
    if (pointer_.feed(m.mouse)) return;
    present();
    // A save happens only in answer to input, and is complete when the program waits.
    if (input_since_look_) {
        input_since_look_ = false;
        report_written_files();
    }
    if (report_.changes() != report_shown_) {
        report_shown_ = report_.changes();
        page_activity(report_.line().c_str());
    }
    edit_open = report_.edit_open();
    // Until a page event or the tick the program said it needs next (see idle_wait.h); the
    // ticks that fell due meanwhile are delivered together at the program's next call, as
    // on a machine that was busy.
    if (events.empty() && !restart_asked) page_sleep(idle_sleep_ms(hint, m.now_ms()));
    if (restart_asked) {
        restart_asked = false;
        throw RestartRequest{};
    }
    // Behind a button change the rest stays queued until it has been fed, so that the
    // page's events reach the program in their order.
    while (!events.empty() && !pointer_.button_pending()) {
        input_since_look_ = true;
        take(m, pointer_, events.front());
        events.pop_front();
    }
    pointer_.feed(m.mouse);
}

const std::string& page_place() { return asked_place; }

void WebHost::bell() { page_beep(); }

// The console's plain text only, and only text that shows something: its escape
// sequences (the terminal set-up each start writes) and bare line ends are nothing for
// the browser's console.
void WebHost::console_output(const pc98::ConsoleOutput& out) {
    if (out.text.find_first_not_of(" \n") == std::string::npos) return;
    std::fwrite(out.text.data(), 1, out.text.size(), stdout);
    std::fflush(stdout);
}

void WebHost::present() {
    const auto& m = pc98::machine();
    const Area a = screen_.look(m);
    if (a.empty()) return;
    rgba_.resize(static_cast<size_t>(a.w) * a.h * 4);
    uint8_t* out = rgba_.data();
    convert_slices(m, a.y, a.y + a.h, ScreenWatch::SLICE_ROWS, slice_.data(), [&](int y0, int y1, const uint32_t* slice) {
        for (int y = y0; y < y1; ++y) {
            const uint32_t* row = slice + static_cast<size_t>(y - y0) * pc98::SCREEN_W;
            for (int x = a.x; x < a.x + a.w; ++x) {
                const uint32_t p = row[x];
                *out++ = static_cast<uint8_t>(p >> 16);
                *out++ = static_cast<uint8_t>(p >> 8);
                *out++ = static_cast<uint8_t>(p);
                *out++ = 0xFF;
            }
        }
    });
    page_draw(rgba_.data(), a.x, a.y, a.w, a.h);
}

void WebHost::report_written_files() {
    auto now = folder_files(folder_);
    // Backups first: written back in that order, a slot file is never replaced before
    // the copy of what it held.
    std::vector<std::string> written;
    for (const auto& [name, bytes] : now) {
        const auto before = seen_.find(name);
        if (before == seen_.end() || before->second != bytes) written.push_back(name);
    }
    seen_ = std::move(now);
    if (written.empty()) return;
    auto is_backup = [](const std::string& n) {
        return n.size() > 4 && std::equal(n.end() - 4, n.end(), ".old", [](char a, char b) {
                   return std::tolower(static_cast<unsigned char>(a)) == b;
               });
    };
    std::stable_partition(written.begin(), written.end(), is_backup);
    std::string names;
    for (const auto& n : written) names += n + "\n";
    page_files_written(names.c_str());
}

}  // namespace host

// Called by the page.
extern "C" {

EMSCRIPTEN_KEEPALIVE void zk_web_text(const char* utf8) {
    host::push({host::PageEvent::typed, {}, 0, utf8});
}

// Whether a slot may be in edit (opened and not saved since): a restart would drop it.
EMSCRIPTEN_KEEPALIVE int zk_web_edit_open() { return host::edit_open ? 1 : 0; }

EMSCRIPTEN_KEEPALIVE void zk_web_restart(const char* place) {
    host::asked_place = place;
    host::restart_asked = true;
    host::events.clear();   // meant for the run that ends; what comes now is the new one's
    host::page_wake();
}

}
