#include "hosts/win32/win32_host.h"

#include <windows.h>
#include <shellapi.h>
#include <windowsx.h>

#include <algorithm>
#include <cstdio>
#include <utility>

#include "hosts/common/canvas.h"
#include "hosts/common/idle_wait.h"
#include "hosts/common/keymap.h"
#include "hosts/common/png.h"
#include "hosts/common/pointer_feed.h"
#include "hosts/common/screen_watch.h"
#include "hosts/common/window_place.h"
#include "hosts/common/window_shot.h"
#include "hosts/win32/gdi_canvas.h"
#include "hosts/win32/wave_beeper.h"
#include "hosts/win32/win32_keys.h"
#include "storage/wide_path.h"
#include "text/sjis.h"

namespace host {

namespace {

constexpr wchar_t WINDOW_CLASS[] = L"zkedit";
constexpr int ICON_RESOURCE = 1;   // zkedit.rc
constexpr DWORD WINDOWED = WS_OVERLAPPEDWINDOW;
constexpr DWORD FULL_SCREEN = WS_POPUP;

std::string last_error() { return pc98::system_message(::GetLastError()); }

LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM w, LPARAM l);

}  // namespace

struct Win32Host::Impl {
    WindowOptions options;
    WindowPlace place;
    HWND window = nullptr;
    bool full = false;              // full screen
    WINDOWPLACEMENT windowed{sizeof(WINDOWPLACEMENT)};   // where the window was before full screen
    Placement placed;               // where the picture is in the window
    WindowSize size;                // the client area; points and pixels are one here
    ScreenWatch screen;
    Painter painter;
    PointerFeed pointer;
    WaveBeeper beeper;
    bool must_present = true;       // the window needs its whole picture again
    bool closed = false;            // the user closed the window
    bool composing = false;         // an input method is composing text
    wchar_t high_surrogate = 0;     // the first half of a character typed in two WM_CHARs
    int buttons_held = 0;           // mouse buttons down in the window (the capture's)

    explicit Impl(const WindowOptions& o) : options(o), place(o.program, o.directory, o.place) {
        const HINSTANCE instance = ::GetModuleHandleW(nullptr);
        WNDCLASSEXW c{sizeof c};
        c.style = CS_HREDRAW | CS_VREDRAW;
        c.lpfnWndProc = window_procedure;
        c.hInstance = instance;
        c.hIcon = ::LoadIconW(instance, MAKEINTRESOURCEW(ICON_RESOURCE));
        c.hIconSm = static_cast<HICON>(::LoadImageW(instance, MAKEINTRESOURCEW(ICON_RESOURCE), IMAGE_ICON,
                                                    ::GetSystemMetrics(SM_CXSMICON),
                                                    ::GetSystemMetrics(SM_CYSMICON), 0));
        c.hCursor = nullptr;   // the program draws its own pointer
        c.hbrBackground = nullptr;
        c.lpszClassName = WINDOW_CLASS;
        if (!::RegisterClassExW(&c) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
            throw WindowError("cannot open a window: " + last_error());
        const int scale = window_scale();
        RECT r{0, 0, pc98::SCREEN_W * scale, picture_height() * scale};
        ::AdjustWindowRectEx(&r, WINDOWED, FALSE, 0);
        const RECT work = work_area(nullptr);
        const int w = r.right - r.left, h = r.bottom - r.top;
        const int x = work.left + std::max(0L, ((work.right - work.left) - w) / 2);
        const int y = work.top + std::max(0L, ((work.bottom - work.top) - h) / 2);
        window = ::CreateWindowExW(0, WINDOW_CLASS, pc98::wide(place.title()).c_str(), WINDOWED, x, y, w, h, nullptr,
                                   nullptr, instance, this);
        if (!window) throw WindowError("cannot open a window: " + last_error());
        ::DragAcceptFiles(window, o.drops ? TRUE : FALSE);
        ::ShowWindow(window, SW_SHOW);
        if (o.fullscreen) toggle_fullscreen();
        measure();
        hide_own_console();
    }

    ~Impl() {
        if (window) ::DestroyWindow(window);
        beeper.release();
    }

    // A zkedit.exe started from Explorer has a console of its own, which only shows its
    // log: hidden, so that the user sees the window alone. A console zkedit shares (a
    // command prompt's) stays as it is.
    static void hide_own_console() {
        DWORD processes[2];
        if (::GetConsoleProcessList(processes, 2) == 1)
            if (HWND console = ::GetConsoleWindow()) ::ShowWindow(console, SW_HIDE);
    }

    // The picture's height at scale 1: 400, or 480 shown 4:3.
    int picture_height() const { return options.tube ? 480 : pc98::SCREEN_H; }
    Fit fit_now() const { return Fit{options.fit || full, options.tube}; }

    // The usable area of the monitor a window is on (the primary one for none).
    static RECT work_area(HWND on) {
        const HMONITOR monitor = on ? ::MonitorFromWindow(on, MONITOR_DEFAULTTONEAREST)
                                    : ::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
        MONITORINFO info{sizeof info};
        ::GetMonitorInfoW(monitor, &info);
        return info.rcWork;
    }

    // The scale asked for, or the largest whole scale whose window fits the usable area
    // of the primary monitor (at least 1); one that does not fit still opens, with a word.
    int window_scale() const {
        RECT frame{0, 0, 0, 0};
        ::AdjustWindowRectEx(&frame, WINDOWED, FALSE, 0);
        const RECT work = work_area(nullptr);
        const int usable_w = (work.right - work.left) - (frame.right - frame.left);
        const int usable_h = (work.bottom - work.top) - (frame.bottom - frame.top);
        const int fits = std::max(1, std::min(usable_w / pc98::SCREEN_W, usable_h / picture_height()));
        if (options.scale == 0) return fits;
        if (options.scale > fits)
            std::fprintf(stderr, "%s: the window of --scale %d (%dx%d) is larger than the screen's %dx%d; "
                         "--scale %d fits\n", options.program.c_str(), options.scale, pc98::SCREEN_W * options.scale,
                         picture_height() * options.scale, usable_w, usable_h, fits);
        return options.scale;
    }

    void toggle_fullscreen() {
        if (!full) {
            ::GetWindowPlacement(window, &windowed);
            MONITORINFO info{sizeof info};
            ::GetMonitorInfoW(::MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &info);
            const RECT& m = info.rcMonitor;
            ::SetWindowLongPtrW(window, GWL_STYLE, FULL_SCREEN | WS_VISIBLE);
            ::SetWindowPos(window, HWND_TOP, m.left, m.top, m.right - m.left, m.bottom - m.top,
                           SWP_FRAMECHANGED | SWP_NOOWNERZORDER);
        } else {
            ::SetWindowLongPtrW(window, GWL_STYLE, WINDOWED | WS_VISIBLE);
            ::SetWindowPlacement(window, &windowed);
            ::SetWindowPos(window, nullptr, 0, 0, 0, 0,
                           SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
        }
        full = !full;
        must_present = true;
    }

    void show_title() {
        if (place.retitle()) ::SetWindowTextW(window, pc98::wide(place.title()).c_str());
    }

    void attach(const std::string& directory, const std::string& where, const std::string& word) {
        place.attach(directory, where, word);
        screen = ScreenWatch{};
        pointer = PointerFeed{};
        must_present = true;
        show_title();
    }

    // The client area's size now, and where the picture goes in it.
    void measure() {
        RECT r{0, 0, 1, 1};
        ::GetClientRect(window, &r);
        size.pixels_w = size.points_w = std::max(1L, r.right - r.left);
        size.pixels_h = size.points_h = std::max(1L, r.bottom - r.top);
        painter.fit = fit_now();
        placed = fit_picture(size.pixels_w, size.pixels_h, painter.fit);
    }

    // Shows what changed on the screen since the last look (all of it when the window
    // lost its picture), on `dc` or the window's own.
    void present(HDC dc = nullptr) {
        const auto& m = pc98::machine();
        const Area changed = screen.look(m);
        if (changed.empty() && !must_present) return;
        measure();
        HDC target = dc ? dc : ::GetDC(window);
        GdiCanvas canvas(target, size.pixels_w, size.pixels_h);
        painter.draw(canvas, m, changed, must_present);
        must_present = false;
        if (!dc) ::ReleaseDC(window, target);
    }

    // The program placed the pointer: the system's goes there too while the window has
    // the keyboard (see hosts/window), over the middle of that screen pixel.
    void follow_program_pointer(const pc98::MouseDriver& mouse) {
        if (::GetForegroundWindow() != window) return;
        const auto [x, y] = window_point(placed, size, mouse.x, mouse.y);
        POINT p{x, y};
        ::ClientToScreen(window, &p);
        ::SetCursorPos(p.x, p.y);
    }

    // F12: the picture, pointer and all, into a new file (see window_shot.h).
    void screenshot() {
        const std::string folder = options.shot_dir.empty() ? pictures_folder() : options.shot_dir;
        std::string error;
        const std::string path = claim_window_shot(folder, error);
        std::FILE* file = path.empty() ? nullptr : ::_wfopen(pc98::wide_path(path).c_str(), L"wb");
        if (!path.empty() && !file) error = path + ": " + last_error();
        if (file && write_png(file, path, screen_image(true), error))
            std::fprintf(stderr, "%s: screenshot written to %s\n", options.program.c_str(), path.c_str());
        else
            std::fprintf(stderr, "%s: cannot write the screenshot: %s\n", options.program.c_str(), error.c_str());
    }

    // A character typed (WM_CHAR, in UTF-16 halves): into the console as Shift-JIS. The
    // control characters come with their keys instead (the key map's Return, Ctrl+letter).
    void typed(wchar_t c) {
        if (c >= 0xD800 && c < 0xDC00) {
            high_surrogate = c;
            return;
        }
        std::wstring text;
        if (c >= 0xDC00 && c < 0xE000) {
            if (!high_surrogate) return;
            text = {std::exchange(high_surrogate, 0), c};
        } else {
            high_surrogate = 0;
            if (c < 0x20 || c == 0x7F) return;
            text = {c};
        }
        auto& m = pc98::machine();
        for (char b : text::utf8_to_sjis(pc98::utf8(text))) m.console.type_byte(static_cast<uint8_t>(b));
    }

    // A key went down; false when it is not ours and the system should have it (Alt+F4,
    // Alt+Space and the like).
    bool key_down(WPARAM vk, LPARAM l) {
        if (composing || vk == VK_PROCESSKEY) return true;   // the input method's
        const KeyModifiers mods = win32_modifiers();
        const KeyAction a = map_key(win32_key(static_cast<uint32_t>(vk), (HIWORD(l) & KF_EXTENDED) != 0), mods);
        auto& m = pc98::machine();
        switch (a.kind) {
        case KeyAction::key: m.console.press(a.host_key); return true;
        case KeyAction::ctrl: m.console.press_ctrl(a.letter); return true;
        case KeyAction::screenshot: screenshot(); return true;
        case KeyAction::fullscreen: toggle_fullscreen(); return true;
        case KeyAction::none: return !(mods.alt || vk == VK_MENU || vk == VK_F10);
        }
        return true;
    }

    void mouse_button(LPARAM l, bool left, bool down) {
        // Held, the button keeps the mouse ours beyond the window's edge until it is let go.
        if (down && buttons_held++ == 0) ::SetCapture(window);
        if (!down && buttons_held > 0 && --buttons_held == 0) ::ReleaseCapture();
        const auto [x, y] = screen_point(placed, size, GET_X_LPARAM(l), GET_Y_LPARAM(l));
        pointer.button(x, y, left, down);
    }

    // The first path of a drop (a folder, an image or a slot file), as the place.
    void dropped(HDROP drop) {
        const UINT length = ::DragQueryFileW(drop, 0, nullptr, 0);
        std::wstring path(length, L'\0');
        if (length > 0 && ::DragQueryFileW(drop, 0, path.data(), length + 1) == length) {
            place.drop(pc98::utf8(path));
            show_title();
        }
        ::DragFinish(drop);
    }

    LRESULT message(UINT message, WPARAM w, LPARAM l) {
        switch (message) {
        case WM_CLOSE:
            // Leaves the program where it is: nothing is saved or written. The run ends
            // once the message loop has it (never through the system's call of this).
            closed = true;
            place.forget_drop();
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC dc = ::BeginPaint(window, &paint);
            must_present = true;
            if (pc98::machine_exists()) present(dc);
            ::EndPaint(window, &paint);
            return 0;
        }
        case WM_ERASEBKGND:
            return 1;   // the picture and its black cover the whole window
        case WM_SIZE:
            must_present = true;
            measure();
            return 0;
        case WM_GETMINMAXINFO: {
            // Smaller, the picture would not fit (what is drawn is clipped to the window
            // all the same).
            RECT r{0, 0, pc98::SCREEN_W, picture_height()};
            ::AdjustWindowRectEx(&r, WINDOWED, FALSE, 0);
            auto* info = reinterpret_cast<MINMAXINFO*>(l);
            if (!full) info->ptMinTrackSize = POINT{r.right - r.left, r.bottom - r.top};
            return 0;
        }
        case WM_DPICHANGED: {
            // Moved to a monitor of another scaling: the size the system suggests, in its
            // pixels, and the picture placed anew in it.
            const RECT* r = reinterpret_cast<const RECT*>(l);
            if (!full)
                ::SetWindowPos(window, nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top,
                               SWP_NOZORDER | SWP_NOACTIVATE);
            must_present = true;
            return 0;
        }
        case WM_SETCURSOR:
            if (LOWORD(l) == HTCLIENT) {
                ::SetCursor(nullptr);   // the program shows its own pointer
                return TRUE;
            }
            break;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            if (key_down(w, l)) return 0;
            break;
        case WM_SYSCOMMAND:
            // Alt alone is no way into a menu here (the window has none); Alt+Space still
            // opens the window's own.
            if ((w & 0xFFF0) == SC_KEYMENU && l == 0) return 0;
            break;
        case WM_SYSCHAR:
            // Alt+letter is no menu here; Alt+Space still opens the window's own.
            if (w != L' ') return 0;
            break;
        case WM_CHAR:
            typed(static_cast<wchar_t>(w));
            return 0;
        case WM_IME_STARTCOMPOSITION:
            composing = true;
            break;
        case WM_IME_ENDCOMPOSITION:
            composing = false;
            break;
        case WM_MOUSEMOVE: {
            const auto [x, y] = screen_point(placed, size, GET_X_LPARAM(l), GET_Y_LPARAM(l));
            pointer.move(x, y);
            return 0;
        }
        case WM_LBUTTONDOWN: mouse_button(l, true, true); return 0;
        case WM_LBUTTONUP: mouse_button(l, true, false); return 0;
        case WM_RBUTTONDOWN: mouse_button(l, false, true); return 0;
        case WM_RBUTTONUP: mouse_button(l, false, false); return 0;
        case WM_CAPTURECHANGED:
            buttons_held = 0;
            return 0;
        case WM_DROPFILES:
            dropped(reinterpret_cast<HDROP>(w));
            return 0;
        default:
            break;
        }
        return ::DefWindowProcW(window, message, w, l);
    }

    // Ends the run when the window was closed, or for a held drop once nothing can be lost.
    void end_run_if_due() {
        if (closed || place.drop_due()) throw pc98::ProgramExit{0};
    }

    // The window's messages waiting now, in order; behind a button change the rest stays
    // queued until it has been fed, so that they reach the program in their order.
    void pump() {
        MSG msg;
        while (!closed && !pointer.button_pending() && ::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                closed = true;
                break;
            }
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }

    void idle() {
        auto& m = pc98::machine();
        const pc98::IdleHint hint = std::exchange(m.idle_hint, {});   // used once
        if (std::exchange(m.mouse.set_by_program, false)) follow_program_pointer(m.mouse);
        if (pointer.feed(m.mouse)) return;
        end_run_if_due();   // a save just ended the edit a drop waited for
        place.look_at_report();
        show_title();
        present();
        // Nothing for the program: wait until a message comes or the program needs its
        // next tick (see idle_wait.h); ticks that fell due meanwhile are delivered together.
        const int ms = beeper.wait(idle_sleep_ms(hint, m.now_ms()));
        MSG msg;
        if (!::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE) &&
            ::MsgWaitForMultipleObjectsEx(0, nullptr, ms == SLEEP_UNTIL_INPUT ? INFINITE : static_cast<DWORD>(ms),
                                          QS_ALLINPUT, MWMO_INPUTAVAILABLE) == WAIT_TIMEOUT)
            return;
        pump();
        pointer.feed(m.mouse);
        end_run_if_due();
    }
};

namespace {

LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_NCCREATE) {
        auto* impl = static_cast<Win32Host::Impl*>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams);
        impl->window = window;
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(impl));
    }
    auto* impl = reinterpret_cast<Win32Host::Impl*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!impl || message == WM_NCDESTROY) {
        if (impl) ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        return ::DefWindowProcW(window, message, w, l);
    }
    return impl->message(message, w, l);
}

}  // namespace

Win32Host::Win32Host(const WindowOptions& options) : impl_(std::make_unique<Impl>(options)) {}
Win32Host::~Win32Host() = default;

void Win32Host::idle() { impl_->idle(); }
void Win32Host::bell() { impl_->beeper.beep(); }
void Win32Host::notice(const std::string& text) {
    impl_->place.notice(text);
    impl_->show_title();
}
std::string Win32Host::take_drop() { return impl_->place.take_drop(); }
void Win32Host::attach(const std::string& directory, const std::string& place, const std::string& word) {
    impl_->attach(directory, place, word);
}

void Win32Host::console_output(const pc98::ConsoleOutput& out) {
    if (out.text.empty()) return;
    std::fwrite(out.text.data(), 1, out.text.size(), stdout);
    std::fflush(stdout);
}

}  // namespace host
