// Opening the window host. It is built into a module of its own, zkedit-window.so, and
// loaded only here, when a window is opened: headless runs and the command-line verbs
// never load SDL2 and the libraries it brings. The module is looked for beside the
// running program (the build folder), then where cmake --install puts it
// (LIBDIR/zkedit, found from the program's own folder, so an installed tree can move).
#pragma once

#include <memory>

#include "hosts/window/window.h"
#include "pc98/machine.h"

namespace host {

// The window host of hosts/window/window.h. Throws WindowError when the module cannot be found or
// loaded, or the window cannot be opened.
std::unique_ptr<WindowPort> open_window(const WindowOptions& options);

}  // namespace host
