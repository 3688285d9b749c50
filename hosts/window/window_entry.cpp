// The entry of the window module (see window.h): the one function the program
// looks up, and the version it was built as, so that a module of another build is
// refused rather than called with a different layout of WindowOptions.
#include "hosts/window/window.h"
#include "hosts/window/window_host.h"

extern "C" {

extern const char zk_window_version[];
const char zk_window_version[] = ZK_VERSION;

host::WindowPort* zk_window_open(const host::WindowOptions* options) {
    return new host::WindowHost(*options);
}

}
