// The place's lock on Windows: a named section, "Local\zkedit-place-VOLUME-INDEX" after
// the identity of the place (host_node: the volume's serial number and the file index,
// the same for every name of the folder or image), made by the holder and holding its
// process id. Making it is atomic: a second maker, in this process or another, finds it
// there. The system removes it when the last handle closes, the holder's at its end in
// any way, and nothing is left on the disk. (LockFileEx locks files but not folders.)
// It holds within the user's session.
#include "safety/lock.h"

#include <windows.h>

#include <cstdio>

#include "storage/host_node.h"
#include "storage/wide_path.h"

namespace host {

namespace {

class Section {
public:
    explicit Section(HANDLE handle) : handle_(handle) {}
    ~Section() { ::CloseHandle(handle_); }
    Section(const Section&) = delete;
    Section& operator=(const Section&) = delete;

private:
    HANDLE handle_;
};

// The process id the holder put in the section; 0 when it cannot be read.
long holder_of(const std::wstring& name) {
    HANDLE h = ::OpenFileMappingW(FILE_MAP_READ, FALSE, name.c_str());
    if (!h) return 0;
    long pid = 0;
    if (const void* view = ::MapViewOfFile(h, FILE_MAP_READ, 0, 0, sizeof(DWORD))) {
        pid = static_cast<long>(*static_cast<const volatile DWORD*>(view));
        ::UnmapViewOfFile(view);
    }
    ::CloseHandle(h);
    return pid;
}

}  // namespace

LockAttempt lock_place(const std::string& place) {
    LockAttempt attempt;
    const pc98::HostNode node = pc98::host_node(place, true);
    if (node.kind != pc98::HostNode::folder && node.kind != pc98::HostNode::file) {
        attempt.error = node.kind == pc98::HostNode::none ? "it is not there" : "it is neither a folder nor a file";
        return attempt;
    }
    wchar_t name[96];
    std::swprintf(name, sizeof name / sizeof *name, L"Local\\zkedit-place-%08llx-%016llx",
                  static_cast<unsigned long long>(node.volume), static_cast<unsigned long long>(node.index));
    HANDLE h = ::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(DWORD), name);
    if (!h) {
        attempt.error = pc98::system_message(::GetLastError());
        return attempt;
    }
    if (::GetLastError() == ERROR_ALREADY_EXISTS) {
        ::CloseHandle(h);
        attempt.result = LockAttempt::busy;
        attempt.holder = holder_of(name);
        return attempt;
    }
    auto section = std::make_shared<Section>(h);
    if (void* view = ::MapViewOfFile(h, FILE_MAP_WRITE, 0, 0, sizeof(DWORD))) {
        *static_cast<volatile DWORD*>(view) = ::GetCurrentProcessId();
        ::UnmapViewOfFile(view);
    }
    attempt.result = LockAttempt::taken;
    attempt.lock = PlaceLock(std::move(section));
    return attempt;
}

}  // namespace host
