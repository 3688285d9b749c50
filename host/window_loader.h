// Opening the window host. It is built into a module of its own, zkedit-window.so, and
// loaded only here, when a window is opened: headless runs and the command-line verbs
// never load SDL2 and the libraries it brings. The module is looked for beside the
// running program (the build folder), then where cmake --install puts it
// (LIBDIR/zkedit, found from the program's own folder, so an installed tree can move).
#pragma once

#include <memory>

#include "host/window.h"
#include "platform/machine.h"

namespace host {

// The window host of window.h. Throws WindowError when the module cannot be found or
// loaded, or the window cannot be opened.
std::unique_ptr<pc98::HostPort> open_window(const WindowOptions& options);

// The module's entry points, looked up by these names.
constexpr const char* WINDOW_MODULE_FILE = "zkedit-window.so";
using WindowOpenFunction = pc98::HostPort* (*)(const WindowOptions*);
constexpr const char* WINDOW_OPEN_SYMBOL = "zk_window_open";
constexpr const char* WINDOW_VERSION_SYMBOL = "zk_window_version";   // const char[]: the build's version

}  // namespace host
