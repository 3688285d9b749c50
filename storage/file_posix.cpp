#include "storage/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace pc98 {

extern const char PATH_LIST_SEPARATOR = ':';
extern const char PATH_SEPARATOR = '/';

int64_t read_at(int fd, void* out, size_t n, uint64_t offset) {
    size_t done = 0;
    while (done < n) {
        const ssize_t r = ::pread(fd, static_cast<uint8_t*>(out) + done, n - done, static_cast<off_t>(offset + done));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return -1;
        if (r == 0) break;
        done += static_cast<size_t>(r);
    }
    return static_cast<int64_t>(done);
}

bool write_at(int fd, const void* data, size_t n, uint64_t offset) {
    size_t done = 0;
    while (done < n) {
        const ssize_t r =
            ::pwrite(fd, static_cast<const uint8_t*>(data) + done, n - done, static_cast<off_t>(offset + done));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        done += static_cast<size_t>(r);
    }
    return true;
}

bool flush_data(int fd) {
    int r;
    do r = ::fdatasync(fd);
    while (r != 0 && errno == EINTR);
    return r == 0;
}

bool set_file_size(int fd, uint64_t size) {
    int r;
    do r = ::ftruncate(fd, static_cast<off_t>(size));
    while (r != 0 && errno == EINTR);
    return r == 0;
}

bool is_no_space(int error) { return error == ENOSPC || error == EDQUOT; }

bool file_size(int fd, uint64_t& size) {
    struct stat st;
    if (::fstat(fd, &st) != 0) return false;
    size = static_cast<uint64_t>(st.st_size);
    return true;
}

bool is_regular_file(int fd) {
    struct stat st;
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

HostFile open_to_read(const std::string& path, std::string& error) {
    HostFile file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.fd() < 0) error = std::strerror(errno);
    return file;
}

namespace {

HostFile opened(const std::string& path, int flags, std::string& error) {
    int fd;
    do fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) error = std::strerror(errno);
    return HostFile(fd);
}

}  // namespace

HostFile open_without_waiting(const std::string& path, std::string& error) {
    // O_NONBLOCK changes nothing on a regular file.
    return opened(path, O_RDONLY | O_NONBLOCK, error);
}

HostFile open_for_writing(const std::string& path, std::string& error) { return opened(path, O_RDWR, error); }

bool may_write(const std::string& path) {
    // The read-only attribute is the owner's missing write permission, even for root.
    struct stat st;
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0 && ::stat(path.c_str(), &st) == 0 &&
           (st.st_mode & S_IWUSR);
}

bool same_file(int a, int b) {
    struct stat one, other;
    if (::fstat(a, &one) != 0 || ::fstat(b, &other) != 0) return false;
    if (one.st_dev == other.st_dev && one.st_ino == other.st_ino) return true;
    errno = ESTALE;
    return false;
}

}  // namespace pc98
