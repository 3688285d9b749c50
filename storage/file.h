// A host file descriptor as a value that closes it when it goes, and the one loop that
// writes a whole buffer to a descriptor. Results: close() is 0 or -1 with errno, as
// close(2); write_all is false on an error, with errno.
#pragma once

#include <cstddef>

namespace pc98 {

// A host file descriptor, closed when it goes.
class HostFile {
public:
    explicit HostFile(int fd = -1) : fd_(fd) {}
    ~HostFile();
    HostFile(HostFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    HostFile& operator=(HostFile&& other) noexcept;
    HostFile(const HostFile&) = delete;
    HostFile& operator=(const HostFile&) = delete;
    int fd() const { return fd_; }
    int close();   // 0 or -1

private:
    int fd_;
};

// Writes all of `n` bytes, going on after a short write or an interruption; false on error.
bool write_all(int fd, const void* data, size_t n);

}  // namespace pc98
