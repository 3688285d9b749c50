/*
 * Runs the program's screen, keys, mouse and buzzer in an SDL2 window. Each idle() shows the
 * screen if it changed, then passes waiting SDL events to the machine, and sleeps until an event
 * or the next tick when none of them concerned the program. WindowHost forwards to Impl, which
 * owns the SDL objects and the copies that tell a changed screen from an unchanged one. Closing
 * the window ends the run by a ProgramExit thrown out of idle().
 */
#include "host/window.h"

#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "host/headless.h"
#include "host/keymap.h"
#include "host/png.h"
#include "platform/frame.h"

namespace host {

namespace {

// Everything render_frame reads, so that an unchanged screen costs a comparison of
// these bytes rather than a conversion of the planes.
struct ScreenInputs {
    std::vector<uint8_t> planes = std::vector<uint8_t>(4 * pc98::PLANE_BYTES);
    std::array<uint16_t, 16> palette = {};
    uint8_t palette_mode = 0;
    bool display_on = true;
    pc98::TextLayer text;
    std::array<uint8_t, pc98::KEY_STRINGS_SIZE> key_strings = {};
    std::map<uint16_t, std::array<uint8_t, 34>> user_chars;
    bool cursor_shown = false;
    int16_t mouse_x = 0, mouse_y = 0;
    bool mouse_shown = false;

    // Takes the machine's current state; true when it differs from what was held.
    bool update(const pc98::Machine& m) {
        // No early return at the first difference: a part left stale would count as a change on
        // the next call and cost another conversion.
        bool changed = false;
        for (int p = 0; p < 4; ++p) {
            uint8_t* dst = &planes[static_cast<size_t>(p) * pc98::PLANE_BYTES];
            const uint8_t* src = m.vram.planes[p].data();
            if (std::memcmp(dst, src, pc98::PLANE_BYTES) != 0) {
                std::memcpy(dst, src, pc98::PLANE_BYTES);
                changed = true;
            }
        }
        auto take = [&](auto& held, const auto& now) {
            if (!(held == now)) {
                held = now;
                changed = true;
            }
        };
        // A value that render_frame reads but that is not taken here can change without the window
        // showing it, until something else differs or must_present is set.
        take(palette, m.vram.palette);
        take(palette_mode, m.vram.palette_mode);
        take(display_on, m.vram.display_on);
        take(text.cells, m.console.text.cells);
        take(text.cursor_x, m.console.text.cursor_x);
        take(text.cursor_y, m.console.text.cursor_y);
        take(text.function_row, m.console.text.function_row);
        take(key_strings, m.console.key_strings);
        take(user_chars, m.crt.user_chars);
        take(cursor_shown, m.crt.cursor_shown);
        take(mouse_x, m.mouse.x);
        take(mouse_y, m.mouse.y);
        take(mouse_shown, m.mouse.shown);
        return changed;
    }
};

constexpr int BEEP_RATE = 22050;
constexpr int BEEP_HZ = 2000;      // the PC-98 buzzer's pitch
constexpr int BEEP_MS = 100;

}  // namespace

// A constructed Impl has its window, renderer and texture, since the constructor throws
// WindowError otherwise; the methods use them unchecked. Only the audio device may be missing,
// with audio at 0.
struct WindowHost::Impl {
    WindowOptions options;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    SDL_AudioDeviceID audio = 0;
    bool audio_tried = false;
    bool composing = false;       // an input method is composing text
    bool must_present = true;     // the window needs its picture again (exposed, resized)
    ScreenInputs inputs;
    std::vector<uint32_t> frame = std::vector<uint32_t>(pc98::SCREEN_W * pc98::SCREEN_H);
    std::vector<uint32_t> shown = std::vector<uint32_t>(pc98::SCREEN_W * pc98::SCREEN_H, ~0u);

    explicit Impl(const WindowOptions& o) : options(o) {
        // Set before anything is created: SDL reads the first when it makes a texture, the second
        // when it makes a window.
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
        SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            throw WindowError(std::string("cannot open a window: ") + SDL_GetError());
        std::error_code ec;
        std::string folder = std::filesystem::absolute(o.directory, ec).lexically_normal().string();
        std::string title = o.program + " \xE2\x80\x94 " + folder;
        Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
        if (o.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  pc98::SCREEN_W * o.scale, pc98::SCREEN_H * o.scale, flags);
        if (!window) fail("cannot open a window");
        renderer = SDL_CreateRenderer(window, -1, 0);
        if (!renderer) fail("cannot draw into the window");
        // Square pixels, whole-number scaling, letterboxed when the window is larger.
        SDL_RenderSetLogicalSize(renderer, pc98::SCREEN_W, pc98::SCREEN_H);
        SDL_RenderSetIntegerScale(renderer, SDL_TRUE);
        texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                    pc98::SCREEN_W, pc98::SCREEN_H);
        if (!texture) fail("cannot draw into the window");
        SDL_ShowCursor(SDL_DISABLE);
        SDL_StartTextInput();
    }

    // For a constructor that fails part-way: ~Impl does not run then, so release() is called by
    // hand. The message is put together first, because the SDL calls in release() can replace the
    // error text.
    [[noreturn]] void fail(const char* what) {
        std::string message = std::string(what) + ": " + SDL_GetError();
        release();
        throw WindowError(message);
    }

    // Handles not yet made are zero and skipped. The texture goes before its renderer, which would
    // free it too, and the renderer before its window.
    void release() {
        if (audio) SDL_CloseAudioDevice(audio);
        if (audio_tried) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        if (texture) SDL_DestroyTexture(texture);
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
        audio = 0;
        texture = nullptr;
        renderer = nullptr;
        window = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_Quit();
    }

    ~Impl() { release(); }

    // Shows the screen when it changed since the last frame (or the window lost it).
    void present() {
        const auto& m = pc98::machine();
        // update() stands first so that its copy is brought up to date even when must_present is
        // set. Different inputs can still give the same pixels, and the second comparison then
        // spares the upload.
        if (inputs.update(m) || must_present) {
            pc98::render_frame(m, frame.data(), true);
            if (frame != shown || must_present) {
                SDL_UpdateTexture(texture, nullptr, frame.data(), pc98::SCREEN_W * 4);
                SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
                SDL_RenderClear(renderer);
                SDL_RenderCopy(renderer, texture, nullptr, nullptr);
                SDL_RenderPresent(renderer);
                shown = frame;
            }
            must_present = false;
        }
    }

    // Takes the first number from 1 to 9999 with no such file: with 1 and 2 present it writes
    // zkedit-shot-3.png. A failed write is reported on stderr and the program goes on.
    void screenshot() {
        std::string base = options.directory + "/zkedit-shot-";
        std::error_code ec;
        for (int n = 1; n < 10000; ++n) {
            std::string path = base + std::to_string(n) + ".png";
            if (std::filesystem::exists(path, ec)) continue;
            std::string error;
            if (write_png(path, screen_image(true), error))
                std::fprintf(stderr, "%s: wrote %s\n", options.program.c_str(), path.c_str());
            else
                std::fprintf(stderr, "%s: cannot write the screenshot: %s\n", options.program.c_str(),
                             error.c_str());
            return;
        }
    }

    // One host event into the machine; true when the program has something new.
    bool handle(const SDL_Event& e) {
        auto& m = pc98::machine();
        switch (e.type) {
        case SDL_QUIT:
            // Leaves the program where it is: nothing is saved or written.
            throw pc98::ProgramExit{0};
        // These events can lose the window's contents while the machine's screen stays the same,
        // so must_present gets past both comparisons in present().
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                e.window.event == SDL_WINDOWEVENT_RESTORED)
                must_present = true;
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) throw pc98::ProgramExit{0};
            return false;
        case SDL_TEXTEDITING:
            composing = e.edit.text[0] != '\0';
            return false;
        case SDL_TEXTINPUT: {
            composing = false;
            std::string sjis = pc98::utf8_to_sjis(e.text.text);
            for (char c : sjis) m.console.type_byte(static_cast<uint8_t>(c));
            return !sjis.empty();
        }
        case SDL_KEYDOWN: {
            if (composing) return false;   // the input method owns the keys while composing
            KeyAction a = map_key(e.key.keysym.sym, e.key.keysym.mod);
            switch (a.kind) {
            case KeyAction::key: m.console.press(a.host_key); return true;
            case KeyAction::ctrl: m.console.press_ctrl(a.letter); return true;
            case KeyAction::screenshot: screenshot(); return false;
            case KeyAction::none: return false;
            }
            return false;
        }
        case SDL_MOUSEMOTION:
            // Already in the machine's pixels: SDL scales mouse events to the renderer's logical
            // size.
            m.mouse.move_to(e.motion.x, e.motion.y);
            return true;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.button != SDL_BUTTON_LEFT && e.button.button != SDL_BUTTON_RIGHT) return false;
            // Moved first, so that the button changes at the place of the click even if no motion
            // event came before it.
            m.mouse.move_to(e.button.x, e.button.y);
            m.mouse.set_button(e.button.button == SDL_BUTTON_LEFT, e.type == SDL_MOUSEBUTTONDOWN);
            return true;
        default:
            return false;
        }
    }

    // Shows first, so that what the program drew is seen before any wait. An event that fed the
    // program makes this return without sleeping, leaving the program to act on the input.
    void idle() {
        present();
        bool fed = false;
        SDL_Event e;
        while (SDL_PollEvent(&e)) fed |= handle(e);
        if (fed) return;
        if (must_present) present();
        // Nothing for the program: sleep until the host has an event or the timer ticks.
        auto wait = static_cast<int>(ms_to_next_tick(pc98::machine().now_ms()));
        if (SDL_WaitEventTimeout(&e, wait)) {
            handle(e);
            while (SDL_PollEvent(&e)) handle(e);
        }
    }

    void beep() {
        // Set before the attempt, so that a machine without sound is tried once and later beeps do
        // nothing.
        if (!audio_tried) {
            audio_tried = true;
            if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
            SDL_AudioSpec want{}, have{};
            want.freq = BEEP_RATE;
            want.format = AUDIO_S16SYS;
            want.channels = 1;
            want.samples = 512;
            // With no changes allowed SDL converts to the device's own format, so the wave can
            // keep to BEEP_RATE and have goes unread.
            audio = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
            if (audio) SDL_PauseAudioDevice(audio, 0);
        }
        if (!audio || SDL_GetQueuedAudioSize(audio) > 0) return;   // no device, or still beeping
        std::vector<int16_t> wave(BEEP_RATE * BEEP_MS / 1000);
        // A square wave: the quotient counts half periods of 22050 / 4000, about 5.5 samples.
        // Samples 0 to 5 give 0 and are low, 6 to 11 give 1 and are high, 12 gives 2 and is low
        // again.
        for (size_t i = 0; i < wave.size(); ++i)
            wave[i] = (i * 2 * BEEP_HZ / BEEP_RATE) % 2 ? 6000 : -6000;
        SDL_QueueAudio(audio, wave.data(), static_cast<Uint32>(wave.size() * sizeof(int16_t)));
    }
};

WindowHost::WindowHost(const WindowOptions& options) : impl_(std::make_unique<Impl>(options)) {}
// Defined here, where Impl is complete, as unique_ptr's deleter needs.
WindowHost::~WindowHost() = default;

void WindowHost::idle() { impl_->idle(); }
void WindowHost::bell() { impl_->beep(); }

}  // namespace host
