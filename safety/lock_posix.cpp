#include "safety/lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace host {

namespace {

// The process holding a flock on the file of `st`, from /proc/locks, whose lines read
// "1: FLOCK  ADVISORY  WRITE 1234 08:02:131073 0 EOF" (device major and minor in hex,
// the inode in decimal); lines of waiters carry "->". An inode seen on another device
// number counts when nothing matches exactly, as some file systems give stat() another
// device number than the lock table. 0 when there is none.
long holder_of(const struct stat& st) {
    std::ifstream locks("/proc/locks");
    char exact[64];
    std::snprintf(exact, sizeof exact, "%02x:%02x:%lu", major(st.st_dev), minor(st.st_dev),
                  static_cast<unsigned long>(st.st_ino));
    const std::string inode = ":" + std::to_string(st.st_ino);
    long by_inode = 0;
    for (std::string line; std::getline(locks, line);) {
        std::istringstream in(line);
        std::string number, kind, advisory, access, file;
        long pid = 0;
        if (!(in >> number >> kind) || kind != "FLOCK") continue;
        if (!(in >> advisory >> access >> pid >> file)) continue;
        if (file == exact) return pid;
        if (by_inode == 0 && file.size() > inode.size() &&
            file.compare(file.size() - inode.size(), inode.size(), inode) == 0)
            by_inode = pid;
    }
    return by_inode;
}

}  // namespace

LockAttempt lock_place(const std::string& place) {
    LockAttempt attempt;
    struct stat st;
    if (::stat(place.c_str(), &st) != 0 || !(S_ISDIR(st.st_mode) || S_ISREG(st.st_mode))) {
        attempt.error = std::strerror(errno ? errno : EINVAL);
        return attempt;
    }
    pc98::HostFile file(::open(place.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.fd() < 0) {
        attempt.error = std::strerror(errno);
        return attempt;
    }
    int r;
    do r = ::flock(file.fd(), LOCK_EX | LOCK_NB);
    while (r != 0 && errno == EINTR);
    if (r == 0) {
        attempt.result = LockAttempt::taken;
        attempt.lock = PlaceLock(std::make_shared<pc98::HostFile>(std::move(file)));
    } else if (errno == EWOULDBLOCK) {
        attempt.result = LockAttempt::busy;
        if (::fstat(file.fd(), &st) == 0) attempt.holder = holder_of(st);
    } else {
        attempt.error = std::strerror(errno);
    }
    return attempt;
}

}  // namespace host
