#include "hosts/headless/script_shot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace host {

namespace {

constexpr uint8_t PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

std::FILE* refuse(std::string& error, const std::string& why, int fd = -1) {
    if (fd >= 0) ::close(fd);
    error = why;
    return nullptr;
}

}  // namespace

std::FILE* open_script_shot(const std::string& path, std::string& error) {
    // A new file: O_EXCL also fails on a link, dangling or not, so nothing is followed.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (errno != EEXIST) return refuse(error, path + ": " + std::strerror(errno));
        // There is something: opened as it is (not followed, not waited on), it must be a
        // regular file that starts as a PNG does. The checks and the write are on the one
        // file opened, whatever the name comes to mean meanwhile.
        fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0 && errno == ELOOP)
            return refuse(error, path + " is a symbolic link; a shot is never written through one");
        if (fd < 0) return refuse(error, path + ": " + std::strerror(errno));
        struct stat st {};
        if (::fstat(fd, &st) != 0) return refuse(error, path + ": " + std::strerror(errno), fd);
        uint8_t head[sizeof PNG_SIGNATURE] = {};
        const bool png = S_ISREG(st.st_mode) && ::pread(fd, head, sizeof head, 0) == sizeof head &&
                         std::memcmp(head, PNG_SIGNATURE, sizeof head) == 0;
        if (!png) return refuse(error, path + " is there and is not a PNG; a shot replaces only a PNG", fd);
        if (::ftruncate(fd, 0) != 0) return refuse(error, path + ": " + std::strerror(errno), fd);
        // Back to blocking writes for the PNG.
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    }
    std::FILE* file = ::fdopen(fd, "wb");
    if (!file) return refuse(error, path + ": " + std::strerror(errno), fd);
    return file;
}

}  // namespace host
