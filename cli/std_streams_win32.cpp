#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "cli/stream_system.h"

namespace host {

bool stream_open(int fd) { return ::_get_osfhandle(fd) != -1 && ::_get_osfhandle(fd) != -2; }

void hold_on_nothing(int fd) {
    const int held = ::_open("NUL", _O_RDONLY | _O_BINARY);
    if (held >= 0 && held != fd) {
        ::_dup2(held, fd);
        ::_close(held);
    }
}

void prepare_streams() {
    // The verbs' output is the same bytes as on Linux: UTF-8 text, lines ending in "\n".
    for (int fd = 0; fd <= 2; ++fd) ::_setmode(fd, _O_BINARY);
    ::SetConsoleOutputCP(CP_UTF8);
    ::SetConsoleCP(CP_UTF8);
}

}  // namespace host
