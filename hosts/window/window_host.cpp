#include "hosts/window/window_host.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <poll.h>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "hosts/common/icon.h"
#include "hosts/window/beeper.h"
#include "hosts/common/idle_wait.h"
#include "hosts/common/keymap.h"
#include "hosts/common/png.h"
#include "hosts/common/pointer_feed.h"
#include "hosts/common/screen_watch.h"
#include "hosts/common/window_place.h"
#include "hosts/window/sdl_keys.h"
#include "hosts/common/window_shot.h"
#include "hosts/window/x11_canvas.h"
#include "text/sjis.h"

namespace host {

namespace {

// Starts SDL's video on a driver that shows a window: x11 or wayland, each only when its
// display is named, unless SDL_VIDEODRIVER chooses. Without this SDL falls back to its
// offscreen driver, and the program would run where nobody sees it.
void start_video() {
    if (const char* chosen = SDL_getenv("SDL_VIDEODRIVER"); chosen && *chosen) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            throw WindowError(std::string("no window can be opened: ") + SDL_GetError() +
                              "; --script FILE runs without one");
        return;
    }
    std::string why = "no display (DISPLAY is not set)";
    const std::pair<const char*, const char*> drivers[] = {{"x11", "DISPLAY"}, {"wayland", "WAYLAND_DISPLAY"}};
    for (const auto& [driver, variable] : drivers) {
        const char* display = SDL_getenv(variable);
        if (!display || !*display) continue;
        SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return;
        why = std::string("cannot reach the display ") + variable + "=" + display + " (" + SDL_GetError() + ")";
    }
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    throw WindowError("no window can be opened: " + why + "; --script FILE runs without one");
}

constexpr int ICON_SIZE = 64;

// The title as UTF-8 text: SDL writes the name properties through the process's locale,
// which in the C locale leaves the bytes of UTF-8 typed as Latin-1 ("zkedit \u00e2..."
// in the window manager). _NET_WM_NAME is what window managers read for UTF-8; WM_NAME
// and the icon names get the same text typed UTF8_STRING, as Xlib writes them itself in
// a UTF-8 locale.
void set_utf8_title(Display* display, ::Window window, const std::string& title) {
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const Atom names[] = {XInternAtom(display, "_NET_WM_NAME", False), XInternAtom(display, "_NET_WM_ICON_NAME", False),
                          XA_WM_NAME, XA_WM_ICON_NAME};
    for (Atom name : names)
        XChangeProperty(display, window, name, utf8, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
    XFlush(display);
}

}  // namespace

struct WindowHost::Impl {
    WindowOptions options;
    SDL_Window* window = nullptr;
    Placement placed;             // where the picture is in the window
    WindowSize size;              // the window in points (mouse positions) and pixels
    Beeper beeper;
    bool composing = false;       // an input method is composing text
    bool must_present = true;     // the window needs its picture again (exposed, resized)
    ScreenWatch screen;
    Painter painter;
    std::unique_ptr<X11Canvas> x11;   // drawing with Xlib; null: into SDL's window surface
    PointerFeed pointer;          // host pointer changes not yet given to the mouse driver
    int x11_connection = -1;      // the X server's socket, when the window is on X11
    Display* x11_display = nullptr;   // the window on X11, for its title
    ::Window x11_window = 0;
    WindowPlace place;            // the title, and the places dropped on the window
    bool drop_begun = false;      // the first path of the drop under way was taken

    explicit Impl(const WindowOptions& o) : options(o), place(o.program, o.directory, o.place) {
        SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
        // Where the picture goes into SDL's window surface (anywhere but X11, see
        // x11_canvas.h), that surface is the window system's own memory and a changed
        // rectangle is sent as it is. Through a texture, every change would redraw and
        // present the whole window, which costs a frame of software rendering where there
        // is no graphics card (a virtual X server). The environment variable
        // SDL_FRAMEBUFFER_ACCELERATION still chooses otherwise.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        // SDL takes a DirectColor visual where the server has one (for gamma ramps we
        // never set); the window's pixels are then looked up in a colormap of its own.
        // A TrueColor window takes our pixels as they are, and Xlib can draw it.
        ::setenv("SDL_VIDEO_X11_NODIRECTCOLOR", "1", 0);
        start_video();
        // Only files are taken (SDL_DROPFILE is on by default): a dropped text is no place.
        SDL_EventState(SDL_DROPTEXT, SDL_DISABLE);
        SDL_EventState(SDL_DROPFILE, o.drops ? SDL_ENABLE : SDL_DISABLE);
        SDL_EventState(SDL_DROPBEGIN, o.drops ? SDL_ENABLE : SDL_DISABLE);
        Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
        if (o.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        const int scale = window_scale(o);
        window = SDL_CreateWindow(place.title().c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  pc98::SCREEN_W * scale, picture_height(o) * scale, flags);
        if (!window) fail("cannot open a window");
        // Smaller, the picture would not fit; window managers keep to this, and what is
        // drawn is clipped to the window in case one does not.
        SDL_SetWindowMinimumSize(window, pc98::SCREEN_W, picture_height(o));
        painter.fit = fit_now(o.fullscreen);
        Image icon = app_icon(ICON_SIZE);
        if (SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(icon.pixels.data(), ICON_SIZE, ICON_SIZE, 32,
                                                                ICON_SIZE * 4, SDL_PIXELFORMAT_RGB888)) {
            SDL_SetWindowIcon(window, s);
            SDL_FreeSurface(s);
        }
        SDL_SysWMinfo wm;
        SDL_VERSION(&wm.version);
        if (SDL_GetWindowWMInfo(window, &wm) && wm.subsystem == SDL_SYSWM_X11) {
            x11_connection = ConnectionNumber(wm.info.x11.display);
            x11_display = wm.info.x11.display;
            x11_window = wm.info.x11.window;
            set_utf8_title(x11_display, x11_window, place.title());
            x11 = X11Canvas::make(wm.info.x11.display, wm.info.x11.window);
        }
        // Without Xlib drawing, the picture goes into the window's own surface, so that
        // a change shows by updating only its rectangle.
        if (!x11 && !SDL_GetWindowSurface(window)) fail("cannot draw into the window");
        measure();
        SDL_ShowCursor(SDL_DISABLE);
        SDL_StartTextInput();
    }

    // The window on a new machine: its place in the title, its files in the report, the
    // whole picture again.
    void attach(const std::string& directory, const std::string& where, const std::string& word) {
        place.attach(directory, where, word);
        screen = ScreenWatch{};
        pointer = PointerFeed{};
        must_present = true;
        show_title();
    }

    // Ends the run for a held drop when nothing can be lost any more.
    void take_drop_if_free() {
        if (place.drop_due()) throw pc98::ProgramExit{0};
    }

    // The title again when anything in it changed.
    void show_title() {
        if (!place.retitle()) return;
        const std::string shown = place.title();
        SDL_SetWindowTitle(window, shown.c_str());
        if (x11_display) set_utf8_title(x11_display, x11_window, shown);
    }

    // The picture's height at scale 1: 400, or 480 shown 4:3.
    static int picture_height(const WindowOptions& o) { return o.tube ? 480 : pc98::SCREEN_H; }

    // Full screen always fills; a window with --fit.
    Fit fit_now(bool fullscreen) const { return Fit{options.fit || fullscreen, options.tube}; }

    // The scale asked for, or the largest whole scale whose window fits the usable area
    // of the display (at least 1). A scale that does not fit still opens, with a word.
    static int window_scale(const WindowOptions& o) {
        SDL_Rect usable{0, 0, 0, 0};
        if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return o.scale > 0 ? o.scale : 1;
        const int fits = std::max(1, std::min(usable.w / pc98::SCREEN_W, usable.h / picture_height(o)));
        if (o.scale == 0) return fits;
        if (o.scale > fits)
            std::fprintf(stderr, "%s: the window of --scale %d (%dx%d) is larger than the screen's %dx%d; "
                         "--scale %d fits\n", o.program.c_str(), o.scale, pc98::SCREEN_W * o.scale,
                         picture_height(o) * o.scale, usable.w, usable.h, fits);
        return o.scale;
    }

    void toggle_fullscreen() {
        const bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
        SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        must_present = true;
    }

    [[noreturn]] void fail(const char* what) {
        std::string message = std::string(what) + ": " + SDL_GetError();
        release();
        throw WindowError(message);
    }

    void release() {
        x11.reset();   // its GC goes with the display SDL closes
        beeper.release();
        if (window) SDL_DestroyWindow(window);
        window = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_Quit();
    }

    ~Impl() { release(); }

    // The title with the host's word about the place after it, until the next word.
    void show_notice(const std::string& text) {
        place.notice(text);
        show_title();
    }

    // Shows what changed on the screen since the last look (all of it when the window
    // lost its picture).
    void present() {
        const auto& m = pc98::machine();
        const Area changed = screen.look(m);
        if (changed.empty() && !must_present) return;
        measure();
        if (x11) {
            x11->resize(size.pixels_w, size.pixels_h);
            draw(*x11, m, changed);
        } else if (SDL_Surface* surface = SDL_GetWindowSurface(window)) {   // a new one after a resize
            SurfaceCanvas canvas(surface, window);
            draw(canvas, m, changed);
        }
    }

    void draw(Canvas& canvas, const pc98::Machine& m, const Area& changed) {
        placed = fit_picture(canvas.width(), canvas.height(), painter.fit);
        painter.draw(canvas, m, changed, must_present);
        must_present = false;
    }

    // The window's size now, and where the picture goes in it.
    void measure() {
        // Full screen however it came (F11, the window manager's own key).
        const Uint32 full = SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
        painter.fit = fit_now(full == SDL_WINDOW_FULLSCREEN_DESKTOP);
        SDL_GetWindowSize(window, &size.points_w, &size.points_h);
        SDL_GetWindowSizeInPixels(window, &size.pixels_w, &size.pixels_h);
        for (int* side : {&size.points_w, &size.points_h, &size.pixels_w, &size.pixels_h}) *side = std::max(*side, 1);
        placed = fit_picture(size.pixels_w, size.pixels_h, painter.fit);
    }

    // A pointer position in the window as a screen pixel (move_to clamps it to the screen).
    std::pair<int, int> screen_point(int x, int y) const { return host::screen_point(placed, size, x, y); }

    // The program placed the pointer (the grid menu's cursor keys do): the host pointer
    // goes there too, onto the middle of that screen pixel, so that the next nudge of the
    // mouse moves on from there rather than throwing the program's pointer back. Only
    // while the window has the keyboard: a pointer elsewhere on the desktop is the user's.
    void follow_program_pointer(const pc98::MouseDriver& mouse) {
        if (!(SDL_GetWindowFlags(window) & SDL_WINDOW_INPUT_FOCUS)) return;
        const auto [x, y] = window_point(placed, size, mouse.x, mouse.y);
        SDL_WarpMouseInWindow(window, x, y);
    }

    // F12: the window's picture, pointer and all, into a new file (see window_shot.h).
    void screenshot() {
        const std::string folder = options.shot_dir.empty() ? pictures_folder() : options.shot_dir;
        std::string error;
        const std::string path = claim_window_shot(folder, error);
        if (!path.empty() && write_png(path, screen_image(true), error))
            std::fprintf(stderr, "%s: screenshot written to %s\n", options.program.c_str(), path.c_str());
        else
            std::fprintf(stderr, "%s: cannot write the screenshot: %s\n", options.program.c_str(), error.c_str());
    }

    // One host event into the machine (the pointer's into the feed).
    void handle(const SDL_Event& e) {
        auto& m = pc98::machine();
        switch (e.type) {
        case SDL_QUIT:
            // Leaves the program where it is: nothing is saved or written.
            place.forget_drop();
            throw pc98::ProgramExit{0};
        case SDL_DROPBEGIN:
            drop_begun = false;
            return;
        case SDL_DROPFILE: {
            // Of several paths dropped together, the first is the place.
            const std::string path = e.drop.file ? e.drop.file : "";
            SDL_free(e.drop.file);
            if (!path.empty() && !std::exchange(drop_begun, true)) {
                place.drop(path);
                show_title();
            }
            return;
        }
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                e.window.event == SDL_WINDOWEVENT_RESTORED)
                must_present = true;
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                place.forget_drop();
                throw pc98::ProgramExit{0};
            }
            return;
        case SDL_TEXTEDITING:
            composing = e.edit.text[0] != '\0';
            return;
        case SDL_TEXTINPUT: {
            composing = false;
            for (char c : text::utf8_to_sjis(e.text.text)) m.console.type_byte(static_cast<uint8_t>(c));
            return;
        }
        case SDL_KEYDOWN: {
            if (composing) return;   // the input method owns the keys while composing
            KeyAction a = map_key(sdl_key(e.key.keysym.sym), sdl_modifiers(e.key.keysym.mod));
            switch (a.kind) {
            case KeyAction::key: m.console.press(a.host_key); return;
            case KeyAction::ctrl: m.console.press_ctrl(a.letter); return;
            case KeyAction::screenshot: screenshot(); return;
            case KeyAction::fullscreen: toggle_fullscreen(); return;
            case KeyAction::none: return;
            }
            return;
        }
        case SDL_MOUSEMOTION: {
            auto [x, y] = screen_point(e.motion.x, e.motion.y);
            pointer.move(x, y);
            return;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.button != SDL_BUTTON_LEFT && e.button.button != SDL_BUTTON_RIGHT) return;
            auto [x, y] = screen_point(e.button.x, e.button.y);
            pointer.button(x, y, e.button.button == SDL_BUTTON_LEFT, e.type == SDL_MOUSEBUTTONDOWN);
            return;
        }
        default:
            return;
        }
    }

    void idle() {
        auto& m = pc98::machine();
        const pc98::IdleHint hint = std::exchange(m.idle_hint, {});   // used once
        if (std::exchange(m.mouse.set_by_program, false)) follow_program_pointer(m.mouse);
        // A button change held back until the program had read the move before it.
        if (pointer.feed(m.mouse)) return;
        take_drop_if_free();   // a save just ended the edit a drop waited for
        place.look_at_report();
        show_title();
        present();
        // Nothing for the program: sleep until the host has an event or the program needs
        // its next tick (see idle_wait.h); every wake costs a pump of the window system's
        // events, and ticks that fell due meanwhile are delivered together at the
        // program's next call, as on a machine that was busy. The wait pumps the host's
        // events first, so queued ones come back at once. Behind a button change the rest
        // stays queued until it has been fed, so that the host's events reach the program
        // in their order.
        SDL_Event e;
        if (!wait_event(e, beeper.wait(idle_sleep_ms(hint, m.now_ms())))) return;
        do handle(e);
        while (!pointer.button_pending() && SDL_PollEvent(&e));
        pointer.feed(m.mouse);
        take_drop_if_free();
    }

    // The next host event, waiting at most `ms` for it (SLEEP_UNTIL_INPUT: no limit).
    // On X11 the wait is on the server's socket, never SDL's own: SDL wakes that wait by
    // an event sent to the window over a second connection, even when the event that
    // woke it was the program's last; when the window is gone by the time the server
    // reads that request, Xlib ends the process with status 1 at SDL's shutdown.
    bool wait_event(SDL_Event& e, int ms) {
        if (x11_connection < 0) return SDL_WaitEventTimeout(&e, ms);
        if (SDL_PollEvent(&e)) return true;   // takes in all Xlib has read
        pollfd server{x11_connection, POLLIN, 0};
        if (ms == 0 || ::poll(&server, 1, ms) <= 0) return false;
        return SDL_PollEvent(&e);
    }
};

WindowHost::WindowHost(const WindowOptions& options) : impl_(std::make_unique<Impl>(options)) {}
WindowHost::~WindowHost() = default;

void WindowHost::idle() { impl_->idle(); }
void WindowHost::bell() { impl_->beeper.beep(); }
void WindowHost::notice(const std::string& text) { impl_->show_notice(text); }
void WindowHost::attach(const std::string& directory, const std::string& place, const std::string& word) {
    impl_->attach(directory, place, word);
}

// The drop the run ended for, or one that waited until the program ended by itself.
std::string WindowHost::take_drop() { return impl_->place.take_drop(); }

void WindowHost::console_output(const pc98::ConsoleOutput& out) {
    if (out.text.empty()) return;
    std::fwrite(out.text.data(), 1, out.text.size(), stdout);
    std::fflush(stdout);
}

}  // namespace host
