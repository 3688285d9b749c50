// One zkedit at a time on a place: an advisory lock on the place itself (the host folder
// that holds the slot files, or the disk image file), held by the editor for its whole
// run and by a command-line writer for its write. It is a flock() on a descriptor of the
// place kept open, so the system releases it when the process ends in any way, and it
// leaves no file behind that could stand in a user's way; it works across users. The
// holder of a lock is found in /proc/locks. Within one process a second lock on the same
// place is refused as well. On Windows (lock_win32.cpp), where a folder takes no
// LockFileEx, it is a named section of the session that the place's identity names and
// that holds the holder's process id; the system removes it when the holder ends.
#pragma once

#include <memory>
#include <string>

#include "storage/host_folder.h"

namespace host {

// A lock held as long as this lives (or until released).
class PlaceLock {
public:
    PlaceLock() = default;
    // `hold` keeps the lock while it lives: the locked descriptor (lock_posix.cpp), the
    // named section (lock_win32.cpp).
    explicit PlaceLock(std::shared_ptr<void> hold) : hold_(std::move(hold)) {}
    PlaceLock(PlaceLock&&) = default;
    PlaceLock& operator=(PlaceLock&&) = default;
    PlaceLock(const PlaceLock&) = delete;
    PlaceLock& operator=(const PlaceLock&) = delete;
    bool held() const { return hold_ != nullptr; }
    void release() { hold_.reset(); }

private:
    std::shared_ptr<void> hold_;
};

// How lock_place went, a record as every failure of safety/ is (history.h).
struct LockAttempt {
    enum Result { taken, busy, unsupported } result = unsupported;
    PlaceLock lock;        // held when taken
    long holder = 0;       // busy: the process that holds it (0: not known)
    std::string error;     // unsupported: why the place cannot be locked
};

// Tries once to lock the host folder or file `place`; never waits.
LockAttempt lock_place(const std::string& place);

// The editor's and the writers' rule: the place locked into `lock` (and in a folder the
// new files that a killed zkedit left removed) and 0; or, when
// another zkedit holds it, one line on stderr naming that process and 1. A place that
// cannot be locked at all (a file system without locks) is said on stderr and the work
// goes on without the lock.
int lock_or_report(const std::string& place, const std::string& program, PlaceLock& lock);

}  // namespace host
