#include "hosts/headless/script_shot.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cstdint>
#include <cstring>

#include "storage/wide_path.h"

namespace host {

namespace {

constexpr uint8_t PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

std::FILE* refuse(std::string& error, const std::string& why, HANDLE h = INVALID_HANDLE_VALUE) {
    if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
    error = why;
    return nullptr;
}

}  // namespace

std::FILE* open_script_shot(const std::string& path, std::string& error) {
    const std::wstring wide = pc98::wide_path(path);
    // A new file: CREATE_NEW also fails on a link, so nothing is followed.
    HANDLE h = ::CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                             nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        if (::GetLastError() != ERROR_FILE_EXISTS && ::GetLastError() != ERROR_ALREADY_EXISTS)
            return refuse(error, path + ": " + pc98::system_message(::GetLastError()));
        // There is something: opened as it is (a link itself, not followed), it must be
        // a regular file that starts as a PNG does. The checks and the write are on the
        // one file opened.
        h = ::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (h == INVALID_HANDLE_VALUE) return refuse(error, path + ": " + pc98::system_message(::GetLastError()));
        BY_HANDLE_FILE_INFORMATION info;
        if (!::GetFileInformationByHandle(h, &info))
            return refuse(error, path + ": " + pc98::system_message(::GetLastError()), h);
        if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
            return refuse(error, path + " is a symbolic link; a shot is never written through one", h);
        uint8_t head[sizeof PNG_SIGNATURE] = {};
        DWORD got = 0;
        const bool png = !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                         ::ReadFile(h, head, sizeof head, &got, nullptr) && got == sizeof head &&
                         std::memcmp(head, PNG_SIGNATURE, sizeof head) == 0;
        if (!png) return refuse(error, path + " is there and is not a PNG; a shot replaces only a PNG", h);
        LARGE_INTEGER start{};
        if (!::SetFilePointerEx(h, start, nullptr, FILE_BEGIN) || !::SetEndOfFile(h))
            return refuse(error, path + ": " + pc98::system_message(::GetLastError()), h);
    }
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
    if (fd < 0) return refuse(error, path + ": too many open files", h);
    std::FILE* file = ::_fdopen(fd, "wb");
    if (!file) {
        ::_close(fd);
        error = path + ": cannot write it";
    }
    return file;
}

}  // namespace host
