#include "safety/lock.h"

#include <cstdio>
#include <filesystem>

#include "storage/host_path.h"
#include "text/quote.h"

namespace host {

int lock_or_report(const std::string& place, const std::string& program, PlaceLock& lock) {
    LockAttempt attempt = lock_place(place);
    switch (attempt.result) {
    case LockAttempt::taken: {
        lock = std::move(attempt.lock);
        // A zkedit killed while saving may have left its new file beside the slot file.
        std::error_code ec;
        if (std::filesystem::is_directory(pc98::fs_path(place), ec)) pc98::remove_leftovers(place);
        return 0;
    }
    case LockAttempt::busy:
        if (attempt.holder > 0)
            std::fprintf(stderr, "%s: %s is in use by another zkedit (process %ld)\n",
                         text::printable(program).c_str(), text::quote(place).c_str(), attempt.holder);
        else
            std::fprintf(stderr, "%s: %s is in use by another zkedit\n", text::printable(program).c_str(),
                         text::quote(place).c_str());
        return 1;
    case LockAttempt::unsupported:
        break;
    }
    std::fprintf(stderr, "%s: %s cannot be locked against a second zkedit (%s); going on without\n",
                 text::printable(program).c_str(), text::quote(place).c_str(), attempt.error.c_str());
    return 0;
}

}  // namespace host
