#include "storage/file.h"

#include <windows.h>
#include <io.h>
#include <fcntl.h>

#include <cerrno>
#include <mutex>
#include <vector>

#include "storage/wide_path.h"

namespace pc98 {

extern const char PATH_LIST_SEPARATOR = ';';
extern const char PATH_SEPARATOR = '\\';

namespace {

HANDLE handle_of(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

// A file's identity: the volume's serial number and the file index.
struct Identity {
    DWORD volume = 0, high = 0, low = 0;
    bool operator==(const Identity&) const = default;
};

bool identity_of(HANDLE h, Identity& id) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(h, &info)) return false;
    id = {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
    return true;
}

// The descriptors open_for_writing gave out, with their files' identities; one
// whose number now names another file, or none, is closed.
struct Written {
    int fd;
    Identity id;
};
std::mutex written_lock;
std::vector<Written> written;

// The system's last error as the nearest errno, for the callers that say why; false.
bool failed() {
    const DWORD code = ::GetLastError();
    errno = code == ERROR_DISK_FULL || code == ERROR_HANDLE_DISK_FULL ? ENOSPC
            : code == ERROR_ACCESS_DENIED || code == ERROR_WRITE_PROTECT || code == ERROR_SHARING_VIOLATION ||
                      code == ERROR_LOCK_VIOLATION
                ? EACCES
                : EIO;
    return false;
}

OVERLAPPED at_offset(uint64_t offset) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return at;
}

}  // namespace

int64_t read_at(int fd, void* out, size_t n, uint64_t offset) {
    const HANDLE file = handle_of(fd);
    size_t done = 0;
    while (done < n) {
        OVERLAPPED at = at_offset(offset + done);
        const DWORD ask = static_cast<DWORD>(std::min<size_t>(n - done, 1u << 30));
        DWORD got = 0;
        if (!::ReadFile(file, static_cast<uint8_t*>(out) + done, ask, &got, &at)) {
            if (::GetLastError() == ERROR_HANDLE_EOF) return static_cast<int64_t>(done);
            failed();
            return -1;
        }
        if (got == 0) break;
        done += got;
    }
    return static_cast<int64_t>(done);
}

bool write_at(int fd, const void* data, size_t n, uint64_t offset) {
    const HANDLE file = handle_of(fd);
    size_t done = 0;
    while (done < n) {
        OVERLAPPED at = at_offset(offset + done);
        const DWORD ask = static_cast<DWORD>(std::min<size_t>(n - done, 1u << 30));
        DWORD put = 0;
        if (!::WriteFile(file, static_cast<const uint8_t*>(data) + done, ask, &put, &at)) return failed();
        if (put == 0) {
            errno = EIO;
            return false;
        }
        done += put;
    }
    return true;
}

bool is_no_space(int error) { return error == ENOSPC; }

bool flush_data(int fd) { return ::FlushFileBuffers(handle_of(fd)) || failed(); }

bool set_file_size(int fd, uint64_t size) {
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
    return ::SetFileInformationByHandle(handle_of(fd), FileEndOfFileInfo, &end, sizeof end) || failed();
}

bool file_size(int fd, uint64_t& size) {
    LARGE_INTEGER bytes;
    if (!::GetFileSizeEx(handle_of(fd), &bytes)) return false;
    size = static_cast<uint64_t>(bytes.QuadPart);
    return true;
}

bool is_regular_file(int fd) {
    FILE_BASIC_INFO info;   // the attributes alone, not the volume's serial number
    return ::GetFileType(handle_of(fd)) == FILE_TYPE_DISK &&
           ::GetFileInformationByHandleEx(handle_of(fd), FileBasicInfo, &info, sizeof info) &&
           !(info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

namespace {

HostFile as_descriptor(HANDLE file, std::string& error) {
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(file), _O_BINARY);
    if (fd < 0) {
        ::CloseHandle(file);
        error = "too many open files";
    }
    return HostFile(fd);
}

}  // namespace

HostFile open_to_read(const std::string& path, std::string& error) {
    HANDLE file = ::CreateFileW(wide_path(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = system_message(::GetLastError());
        return HostFile();
    }
    return as_descriptor(file, error);
}

// (Windows does not wait on opening a pipe's name for reading.)
HostFile open_without_waiting(const std::string& path, std::string& error) { return open_to_read(path, error); }

bool may_write(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesW(wide_path(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_READONLY);
}

bool same_file(int a, int b) {
    Identity one, other;
    if (!identity_of(handle_of(a), one) || !identity_of(handle_of(b), other)) return failed();
    if (one == other) return true;
    errno = EIO;
    return false;
}

HostFile open_for_writing(const std::string& path, std::string& error) {
    // Shared as an emulator shares its image: others may read, write and rename it.
    HANDLE file = ::CreateFileW(wide_path(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        failed();
        error = system_message(::GetLastError());
        return HostFile();
    }
    Identity id;
    const bool known = identity_of(file, id);
    HostFile opened = as_descriptor(file, error);
    if (known && opened.fd() >= 0) {
        const std::lock_guard<std::mutex> hold(written_lock);
        written.push_back({opened.fd(), id});
    }
    return opened;
}

bool this_process_writes(const std::string& path) {
    {
        // Nothing opened for writing (a command-line writer in a folder): no look at the file.
        const std::lock_guard<std::mutex> hold(written_lock);
        if (written.empty()) return false;
    }
    HANDLE h = ::CreateFileW(wide_path(path).c_str(), FILE_READ_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    Identity target;
    const bool known = identity_of(h, target);
    ::CloseHandle(h);
    if (!known) return false;
    const std::lock_guard<std::mutex> hold(written_lock);
    bool found = false;
    for (auto it = written.begin(); it != written.end();) {
        Identity now;
        const HANDLE open = handle_of(it->fd);
        if (open == INVALID_HANDLE_VALUE || !identity_of(open, now) || !(now == it->id)) {
            it = written.erase(it);
            continue;
        }
        found = found || now == target;
        ++it;
    }
    return found;
}

}  // namespace pc98
