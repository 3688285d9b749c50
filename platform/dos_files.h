// DOS file services (INT 21h AH=3Ch create, 3Dh open, 3Eh close, 3Fh read, 40h write,
// 42h seek, 4Eh find, 68h commit, 6Ch open or create) over a host folder: the DOS
// current directory is a host folder; names are matched without regard to case, as
// save files copied off a disk image are often lower case (the folders of an absolute
// host path, such as a PATH entry, excepted); '\' and '/' both separate components.
// PATH comes from the host environment, split on ':'. The read-only attribute is the
// absence of the owner's write permission, honoured even for root: such a file cannot
// be opened for writing, and a folder without it takes no new files. Files still open
// are closed when the machine goes.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace pc98 {

// A host file descriptor, closed when it goes.
class HostFile {
public:
    explicit HostFile(int fd) : fd_(fd) {}
    ~HostFile();
    HostFile(HostFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    HostFile& operator=(HostFile&&) = delete;
    HostFile(const HostFile&) = delete;
    HostFile& operator=(const HostFile&) = delete;
    int fd() const { return fd_; }
    int close();   // 0 or -1

private:
    int fd_;
};

struct DosFiles {
    std::string current_directory = ".";
    std::vector<std::string> path;
    std::map<int16_t, HostFile> open_files;
    // Test hook: the n-th write or commit from now fails before it touches the disk, as
    // on a full or failing disk (0: off).
    uint64_t fail_countdown = 0;
    void fail_nth(uint64_t n) { fail_countdown = n; }

    // PATH as the host gives it: split on ':', empty entries dropped, relative entries
    // made absolute against the process's working directory.
    void set_path(const std::string& variable);
    // Host path of an existing regular file, matched without regard to case (an exact
    // match first); empty when not found. A new file of a name that matches no file is
    // created under the name as given.
    std::string resolve(const std::string& name) const;
    // The services behind dos_open and friends; -1 on failure.
    int16_t open(const std::string& name, int mode, bool create, bool truncate);
    int32_t read(int16_t handle, void* buffer, uint16_t n);
    int32_t write(int16_t handle, const void* data, uint16_t n);
    int32_t seek(int16_t handle, int32_t offset, uint8_t whence);
    int16_t commit(int16_t handle);
    int16_t close(int16_t handle);

private:
    int fd_of(int16_t handle) const;
    bool injected_failure() { return fail_countdown != 0 && --fail_countdown == 0; }
};

}  // namespace pc98
