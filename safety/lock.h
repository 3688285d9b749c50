// One zkedit at a time on a place: an advisory lock on the place itself (the host folder
// that holds the slot files, or the disk image file), held by the editor for its whole
// run and by a command-line writer for its write. It is a flock() on a descriptor of the
// place kept open, so the system releases it when the process ends in any way, and it
// leaves no file behind that could stand in a user's way; it works across users. The
// holder of a lock is found in /proc/locks. Within one process a second lock on the same
// place is refused as well.
#pragma once

#include <string>

#include "storage/host_folder.h"

namespace host {

// A lock held as long as this lives (or until released).
class PlaceLock {
public:
    PlaceLock() = default;
    explicit PlaceLock(pc98::HostFile locked) : file_(std::move(locked)) {}
    bool held() const { return file_.fd() >= 0; }
    void release() { file_.close(); }

private:
    pc98::HostFile file_;
};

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
