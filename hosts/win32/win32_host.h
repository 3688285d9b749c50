// The interactive host of zkedit.exe: the machine shown in a window of our own on the
// Win32 API (or full screen), the keyboard, typed characters and mouse fed to the console
// and the mouse driver, the bell as a short beep on waveOut, and folders, images and slot
// files dropped on the window taken as places, as the Linux window host does
// (hosts/window) with the same picture, keys, title and drops from hosts/common. The
// process is aware of each monitor's DPI (its manifest, zkedit.manifest): the window's
// sizes and the mouse are in the monitor's pixels, so the picture is never stretched by
// the system. A window that cannot be opened is a WindowError, as on Linux (errors as
// throughout hosts/: hosts/common/run_program.h).
#pragma once

#include <memory>
#include <string>

#include "hosts/window/window.h"

namespace host {

class Win32Host : public WindowPort {
public:
    explicit Win32Host(const WindowOptions& options);   // throws WindowError
    ~Win32Host() override;
    Win32Host(const Win32Host&) = delete;
    Win32Host& operator=(const Win32Host&) = delete;

    // Presents a changed picture, takes in the window's messages, and while nothing
    // happens waits (MsgWaitForMultipleObjects) until the next message or the next timer
    // tick the program needs. Closing the window throws ProgramExit 0.
    void idle() override;
    void bell() override;
    void notice(const std::string& text) override;
    // The console as a plain text log on standard output, as the Linux window's.
    void console_output(const pc98::ConsoleOutput& out) override;
    std::string take_drop() override;
    void attach(const std::string& directory, const std::string& place, const std::string& word) override;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace host
