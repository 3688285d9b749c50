#include "storage/host_node.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include "storage/wide_path.h"

namespace pc98 {

namespace {

HANDLE open_node(const std::string& path, DWORD access, bool follow) {
    // BACKUP_SEMANTICS opens folders too; OPEN_REPARSE_POINT opens a link itself.
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    return ::CreateFileW(wide_path(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, flags, nullptr);
}

}  // namespace

HostNode host_node(const std::string& path, bool follow) {
    HANDLE h = open_node(path, FILE_READ_ATTRIBUTES, follow);
    if (h == INVALID_HANDLE_VALUE) return {};
    BY_HANDLE_FILE_INFORMATION info;
    const bool known = ::GetFileInformationByHandle(h, &info);
    ::CloseHandle(h);
    if (!known) return {};
    HostNode node;
    const DWORD a = info.dwFileAttributes;
    node.kind = (a & FILE_ATTRIBUTE_REPARSE_POINT) && !follow ? HostNode::link
                : (a & FILE_ATTRIBUTE_DIRECTORY)              ? HostNode::folder
                : (a & FILE_ATTRIBUTE_DEVICE)                 ? HostNode::other
                                                              : HostNode::file;
    node.writable = node.kind == HostNode::folder || !(a & FILE_ATTRIBUTE_READONLY);
    node.volume = info.dwVolumeSerialNumber;
    node.index = uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow;
    // 100 ns ticks.
    node.changed_ns =
        static_cast<int64_t>(uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32 | info.ftLastWriteTime.dwLowDateTime) *
        100;
    return node;
}

bool list_folder(const std::string& path, std::vector<FolderName>& names) {
    WIN32_FIND_DATAW found;
    HANDLE search = ::FindFirstFileW(wide_path(path + "/*").c_str(), &found);
    names.clear();
    // A drive's root may hold nothing at all, not even "." and "..".
    if (search == INVALID_HANDLE_VALUE)
        return ::GetLastError() == ERROR_FILE_NOT_FOUND && host_node(path, true).kind == HostNode::folder;
    do {
        const std::string name = utf8(found.cFileName);
        if (name == "." || name == "..") continue;
        const DWORD a = found.dwFileAttributes;
        names.push_back({name, (a & FILE_ATTRIBUTE_REPARSE_POINT) ? HostNode::link
                               : (a & FILE_ATTRIBUTE_DIRECTORY)   ? HostNode::folder
                               : (a & FILE_ATTRIBUTE_DEVICE)      ? HostNode::other
                                                                  : HostNode::file});
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    return true;
}

HostFile open_own_file(const std::string& path) {
    HANDLE h = open_node(path, GENERIC_READ, false);
    if (h == INVALID_HANDLE_VALUE) return HostFile();
    BY_HANDLE_FILE_INFORMATION info;
    if (::GetFileType(h) != FILE_TYPE_DISK || !::GetFileInformationByHandle(h, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
        ::CloseHandle(h);
        return HostFile();
    }
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDONLY | _O_BINARY);
    if (fd < 0) ::CloseHandle(h);
    return HostFile(fd);
}

}  // namespace pc98
