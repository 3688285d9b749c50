// The interactive host: the machine shown in an SDL2 window (or full screen), the host
// keyboard, text input and mouse fed to the console and the mouse driver, the bell as a
// short beep. It knows only the machine's devices, nothing of the program's windows.
// On X11 the picture is drawn into the window with Xlib (X11Canvas); elsewhere, or on
// a visual Xlib drawing does not take, into SDL's window surface.
#pragma once

#include <cstdint>
#include <memory>

#include "hosts/window/surface_canvas.h"
#include "hosts/window/window.h"
#include "pc98/machine.h"

namespace host {

class WindowHost : public WindowPort {
public:
    explicit WindowHost(const WindowOptions& options);   // throws WindowError
    ~WindowHost() override;
    WindowHost(const WindowHost&) = delete;
    WindowHost& operator=(const WindowHost&) = delete;

    // Presents a changed picture, takes in the host's events, and while nothing happens
    // sleeps until the next event or the next timer tick. Closing the window throws
    // ProgramExit.
    void idle() override;
    void bell() override;
    // After the title: "zkedit — /saves — SAVE1.ZKN is in use by ...".
    void notice(const std::string& text) override;
    // The console as a plain text log on standard output: its text and line ends, none
    // of the escape sequences, CRs or bells the program writes (the window shows those;
    // the user's terminal would beep with it).
    void console_output(const pc98::ConsoleOutput& out) override;
    std::string take_drop() override;
    void attach(const std::string& directory, const std::string& place, const std::string& word) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace host
