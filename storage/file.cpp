#include "storage/file.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace pc98 {

HostFile::~HostFile() { close(); }

HostFile& HostFile::operator=(HostFile&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

int HostFile::close() {
    if (fd_ < 0) return 0;
    const int r = ::close(fd_);
    fd_ = -1;
    return r;
}

bool write_all(int fd, const void* data, size_t n) {
    size_t done = 0;
    while (done < n) {
        const ssize_t r = ::write(fd, static_cast<const uint8_t*>(data) + done, n - done);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        done += static_cast<size_t>(r);
    }
    return true;
}

}  // namespace pc98
