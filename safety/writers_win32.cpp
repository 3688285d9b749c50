// Other writers on Windows, from the Restart Manager (RmGetList): the processes that have
// the file open, other than this one. It does not say how a process opened the file, so
// every one that has it open counts as a writer, as an emulator is. Where it names no one
// (wine's names no one ever), the file's sharing is asked: a file that cannot be opened
// while denying others the right to write has a writer, unnamed (pid 0), unless the
// writer may be zkedit itself (this_process_writes). The files of one look share one
// session; only when it names someone is each file asked again on its own, to say whose.
#include "safety/writers.h"

#include <windows.h>
#include <restartmanager.h>

#include <algorithm>

#include "storage/wide_path.h"

namespace host {

namespace {

// The program of a process: its executable's file name, or the name the Restart Manager
// gives it.
std::string program_of(const RM_PROCESS_INFO& info) {
    HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, info.Process.dwProcessId);
    if (process) {
        wchar_t path[MAX_PATH * 4];
        DWORD n = sizeof path / sizeof *path;
        const bool named = ::QueryFullProcessImageNameW(process, 0, path, &n);
        ::CloseHandle(process);
        if (named) {
            const std::wstring full(path, n);
            return pc98::utf8(full.substr(full.find_last_of(L"\\/") + 1));
        }
    }
    return pc98::utf8(info.strAppName);
}

// The processes other than this one that the Restart Manager says have any of `files` open.
std::vector<FileWriter> named_holders(const std::vector<std::wstring>& files) {
    std::vector<FileWriter> found;
    if (files.empty()) return found;
    DWORD session;
    WCHAR key[CCH_RM_SESSION_KEY + 1] = {};
    if (::RmStartSession(&session, 0, key) != ERROR_SUCCESS) return found;
    std::vector<LPCWSTR> names;
    for (const std::wstring& file : files) names.push_back(file.c_str());
    if (::RmRegisterResources(session, static_cast<UINT>(names.size()), names.data(), 0, nullptr, 0, nullptr) ==
        ERROR_SUCCESS) {
        std::vector<RM_PROCESS_INFO> infos(8);
        for (int tries = 0; tries < 4; ++tries) {
            UINT needed = 0, count = static_cast<UINT>(infos.size());
            DWORD reasons = 0;
            const DWORD r = ::RmGetList(session, &needed, &count, infos.data(), &reasons);
            if (r == ERROR_MORE_DATA) {
                infos.resize(needed + 4);
                continue;
            }
            if (r != ERROR_SUCCESS) break;
            const DWORD self = ::GetCurrentProcessId();
            for (UINT i = 0; i < count; ++i)
                if (infos[i].Process.dwProcessId != self)
                    found.push_back({static_cast<int32_t>(infos[i].Process.dwProcessId), program_of(infos[i])});
            break;
        }
    }
    ::RmEndSession(session);
    return found;
}

// `file`'s holders: those the Restart Manager names (when `ask` says some of the files
// looked at have any), else a writer told by the file's sharing.
std::vector<FileWriter> holders_of(const std::string& path, const std::wstring& file, bool ask) {
    std::vector<FileWriter> found;
    if (ask) found = named_holders({file});
    if (found.empty() && !pc98::this_process_writes(path)) {
        HANDLE h = ::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
        else if (::GetLastError() == ERROR_SHARING_VIOLATION) found.push_back({0, ""});
    }
    std::sort(found.begin(), found.end(), [](const FileWriter& a, const FileWriter& b) { return a.pid < b.pid; });
    return found;
}

}  // namespace

std::vector<std::vector<FileWriter>> writers_of(const std::vector<std::string>& paths) {
    std::vector<std::wstring> files;   // of each path; empty for no regular file
    std::vector<std::wstring> looked;
    for (const std::string& path : paths) {
        files.push_back(pc98::wide_path(path));
        const DWORD attributes = ::GetFileAttributesW(files.back().c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) files.back().clear();
        else looked.push_back(files.back());
    }
    // One session for all the files: when it names nobody, none needs one of its own.
    const bool ask = !named_holders(looked).empty();
    std::vector<std::vector<FileWriter>> found;
    for (size_t i = 0; i < paths.size(); ++i)
        found.push_back(files[i].empty() ? std::vector<FileWriter>{} : holders_of(paths[i], files[i], ask));
    return found;
}

}  // namespace host
