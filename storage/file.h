// A host file descriptor as a value that closes it when it goes, the one loop that
// writes a whole buffer to a descriptor, and what the system does differently for an
// open file (file_posix.cpp, file_win32.cpp, where a descriptor is the C library's and
// stands for a file handle): reads and writes at an offset, the flush, the size, and
// opening a file that is to be changed in place. Results: close() is 0 or -1 with errno,
// as close(2); write_all and the others are false (or -1) on an error, with errno (on
// Windows, the system's error as the nearest errno: ENOSPC, EACCES, EIO).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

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

// Reads `n` bytes at byte `offset` of the file, fewer only where the file ends: how many,
// or -1 on an error.
int64_t read_at(int fd, void* out, size_t n, uint64_t offset);
// Writes all of `n` bytes at byte `offset` (the file grows when they go past its end).
bool write_at(int fd, const void* data, size_t n, uint64_t offset);
// What was written so far is on the disk before anything written after.
bool flush_data(int fd);
// The file's size in bytes; false when it cannot be told.
bool file_size(int fd, uint64_t& size);
// Makes the file `size` bytes long (what it gains reads as zeros).
bool set_file_size(int fd, uint64_t size);
// Whether an errno says the disk is full (ENOSPC, or a quota where the system has them).
bool is_no_space(int error);
// Whether the open file is a regular file (not a folder, a device or a pipe).
bool is_regular_file(int fd);

// Opens `path` for reading (a file, a pipe, a device); an invalid file when it cannot be
// opened, with `error` the system's message.
HostFile open_to_read(const std::string& path, std::string& error);

// The same, never waiting for what the name holds (a FIFO's writer, a device).
HostFile open_without_waiting(const std::string& path, std::string& error);
// Opens the existing file `path` for reading and writing, shared with other programs as
// an emulator shares its image; an invalid file, with `error`, when it cannot be.
HostFile open_for_writing(const std::string& path, std::string& error);
// Whether `path` could be opened for writing, asked without opening it so: the owner's
// write permission, honoured even for root, and a writable file system (Windows: the
// read-only attribute).
bool may_write(const std::string& path);
// Whether two open descriptors are of one file (device and inode; volume and file
// index); false, with errno, when not or when it cannot be told.
bool same_file(int a, int b);

}  // namespace pc98
