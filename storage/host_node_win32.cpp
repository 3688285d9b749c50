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

// A node's kind and the rest but its identity, from its attributes and last write time.
HostNode node_of(DWORD a, bool follow, uint64_t last_write) {
    HostNode node;
    node.kind = (a & FILE_ATTRIBUTE_REPARSE_POINT) && !follow ? HostNode::link
                : (a & FILE_ATTRIBUTE_DIRECTORY)              ? HostNode::folder
                : (a & FILE_ATTRIBUTE_DEVICE)                 ? HostNode::other
                                                              : HostNode::file;
    node.writable = node.kind == HostNode::folder || !(a & FILE_ATTRIBUTE_READONLY);
    node.changed_ns = static_cast<int64_t>(last_write) * 100;   // 100 ns ticks
    return node;
}

uint64_t ticks(const FILETIME& t) { return uint64_t{t.dwHighDateTime} << 32 | t.dwLowDateTime; }

}  // namespace

HostNode host_node(const std::string& path, bool follow) {
    HANDLE h = open_node(path, FILE_READ_ATTRIBUTES, follow);
    if (h == INVALID_HANDLE_VALUE) return {};
    BY_HANDLE_FILE_INFORMATION info;
    const bool known = ::GetFileInformationByHandle(h, &info);
    ::CloseHandle(h);
    if (!known) return {};
    HostNode node = node_of(info.dwFileAttributes, follow, ticks(info.ftLastWriteTime));
    node.volume = info.dwVolumeSerialNumber;
    node.index = uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow;
    return node;
}

HostNode host_kind(const std::string& path, bool follow) {
    // The name's own attributes, no handle opened; a link's are its own, so what it points
    // to is opened for them when it is to be followed.
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!::GetFileAttributesExW(wide_path(path).c_str(), GetFileExInfoStandard, &data)) return {};
    if (!follow || !(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return node_of(data.dwFileAttributes, follow, ticks(data.ftLastWriteTime));
    HANDLE h = open_node(path, FILE_READ_ATTRIBUTES, true);
    if (h == INVALID_HANDLE_VALUE) return {};
    FILE_BASIC_INFO basic;
    const bool known = ::GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic);
    ::CloseHandle(h);
    if (!known) return {};
    return node_of(basic.FileAttributes, true, static_cast<uint64_t>(basic.LastWriteTime.QuadPart));
}

bool list_folder(const std::string& path, std::vector<FolderName>& names) {
    WIN32_FIND_DATAW found;
    HANDLE search = ::FindFirstFileW(wide_path(path + "/*").c_str(), &found);
    names.clear();
    // A drive's root may hold nothing at all, not even "." and "..".
    if (search == INVALID_HANDLE_VALUE)
        return ::GetLastError() == ERROR_FILE_NOT_FOUND && host_kind(path, true).kind == HostNode::folder;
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
    // Its attributes alone: the volume's serial number is not asked for.
    FILE_BASIC_INFO info;
    if (::GetFileType(h) != FILE_TYPE_DISK || !::GetFileInformationByHandleEx(h, FileBasicInfo, &info, sizeof info) ||
        (info.FileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
        ::CloseHandle(h);
        return HostFile();
    }
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDONLY | _O_BINARY);
    if (fd < 0) ::CloseHandle(h);
    return HostFile(fd);
}

}  // namespace pc98
