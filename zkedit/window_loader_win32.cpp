// zkedit.exe has no window host yet: a run that would open a window says so, as a
// failure to open one, and headless runs and the verbs work as they do on Linux.
#include "zkedit/window_loader.h"

namespace host {

std::unique_ptr<WindowPort> open_window(const WindowOptions&) {
    throw WindowError("cannot open a window: this build of zkedit has none yet; run it with --script");
}

}  // namespace host
