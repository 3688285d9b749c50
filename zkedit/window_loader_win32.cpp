// zkedit.exe's window: the Win32 host (hosts/win32), linked into the program, as the
// system has every library it needs.
#include "zkedit/window_loader.h"

#include "hosts/win32/win32_host.h"

namespace host {

std::unique_ptr<WindowPort> open_window(const WindowOptions& options) {
    return std::make_unique<Win32Host>(options);
}

}  // namespace host
