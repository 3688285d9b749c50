// The window module's interface, the one header of hosts/window/ that the program
// sees: the module (zkedit-window.so) is loaded only when a window is opened
// (zkedit/window_loader.h), so that headless runs and the command-line verbs never load
// SDL2 and the libraries it brings. Its entry point makes the window host, the machine
// shown in an SDL2 window (or full screen); it throws WindowError when the window or its
// renderer cannot be made, the one error of a window host, which has no result to carry
// it (errors as throughout hosts/: hosts/common/run_program.h).
#pragma once

#include <stdexcept>
#include <string>

#include "pc98/machine.h"

namespace host {

// The window or its renderer could not be made.
struct WindowError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct WindowOptions {
    int scale = 0;           // 0: the largest whole scale that fits the display
    bool fullscreen = false;
    std::string program;     // named in the title
    std::string directory;   // the DOS current directory (a host folder)
    std::string place;       // named in the title: the folder, or IMAGE::\FOLDER
    std::string shot_dir;    // F12 screenshots; empty: the user's pictures folder
    bool fit = false;        // the picture fills the window past whole factors (full screen always does)
    bool tube = false;       // the picture 4:3, as on a PC-98 monitor
    bool drops = false;      // a folder, image or slot file dropped on the window is taken (see WindowPort)
};

// The window host as the program's entry sees it. A path dropped on the window (XDND)
// is a place to start the program again on. It is taken at once while no edit can be
// under way (no slot file opened since the start or since the last save): the host
// ends the program run as a closed window does, and take_drop() gives the path. While
// an edit may be under way, the drop waits (the title says so) until the edit is saved
// or the program ends by itself (the user leaves it from its slot menu), so that a drop
// never loses an edit; a later drop replaces a waiting one. Closing the window forgets it.
struct WindowPort : pc98::HostPort {
    // The dropped path the run ended for (or that waited until the program ended by
    // itself), once; "" when there is none.
    virtual std::string take_drop() = 0;
    // The window shows the current machine again, for another place: its title names
    // `place` (or `directory`), the report follows that machine's files; `word` (why a
    // dropped place did not open, or "") follows in the title until the program does
    // something to the files.
    virtual void attach(const std::string& directory, const std::string& place, const std::string& word) = 0;
};

// The module's entry points, looked up by these names.
constexpr const char* WINDOW_MODULE_FILE = "zkedit-window.so";
using WindowOpenFunction = WindowPort* (*)(const WindowOptions*);
constexpr const char* WINDOW_OPEN_SYMBOL = "zk_window_open";
constexpr const char* WINDOW_VERSION_SYMBOL = "zk_window_version";   // const char[]: the build's version

}  // namespace host
