#include "cli/std_streams.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/exit_status.h"
#include "cli/stream_system.h"

namespace host {

namespace {

bool input_open = true;
bool output_open = true;

}  // namespace

void hold_standard_streams() {
    input_open = stream_open(STDIN_FILENO);
    output_open = stream_open(STDOUT_FILENO);
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd)
        if (!stream_open(fd)) hold_on_nothing(fd);
    prepare_streams();
}

bool standard_input_open() { return input_open; }

void hold_output() {
    // A verb's output is seldom more than a few KB; held whole, it goes out in the last
    // flush, whose error says why it did not (a write of a full buffer mid-way keeps no
    // cause).
    static char buffer[1 << 20];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
}

int output_checked(int status, const std::string& who) {
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    const int error = errno;
    if (flushed && !std::ferror(stdout)) return status;
    const std::string why = !output_open          ? "standard output is closed"
                            : error == EBADF       ? "standard output is not open for writing"
                            : error != 0 && !flushed ? std::strerror(error)
                                                   : "a write to it failed";
    std::fprintf(stderr, "%s: the output did not all go out (%s)\n", who.c_str(), why.c_str());
    return status == 0 ? EXIT_HOST_FAILURE : status;
}

}  // namespace host
