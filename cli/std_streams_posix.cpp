#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include "cli/stream_system.h"

namespace host {

bool stream_open(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

void hold_on_nothing(int fd) {
    // The lowest free number is this one, as the ones below it are open.
    const int held = ::open("/dev/null", O_RDONLY);
    if (held >= 0 && held != fd) {
        ::dup2(held, fd);
        ::close(held);
    }
}

void prepare_streams() {
#ifdef SIGPIPE   // not in the web build's C library
    ::signal(SIGPIPE, SIG_IGN);
#endif
}

}  // namespace host
