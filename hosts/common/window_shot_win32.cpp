#include "hosts/common/window_shot.h"

#include <windows.h>
#include <shlobj.h>

#include <filesystem>

#include "storage/host_path.h"
#include "storage/wide_path.h"

namespace host {

namespace {

constexpr int MAX_SHOTS = 100000;

}  // namespace

std::string pictures_folder() {
    PWSTR known = nullptr;
    std::string folder;
    if (::SHGetKnownFolderPath(FOLDERID_Pictures, KF_FLAG_DEFAULT, nullptr, &known) == S_OK) folder = pc98::utf8(known);
    ::CoTaskMemFree(known);
    std::error_code ec;
    if (!folder.empty() && std::filesystem::is_directory(pc98::fs_path(folder), ec)) return folder;
    return ".";
}

std::string claim_window_shot(const std::string& folder, std::string& error) {
    for (int n = 1; n <= MAX_SHOTS; ++n) {
        const std::string path = folder + "\\zkedit-shot-" + std::to_string(n) + ".png";
        // CREATE_NEW fails on anything of that name, a link included: nothing is replaced.
        HANDLE h = ::CreateFileW(pc98::wide_path(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            ::CloseHandle(h);
            return path;
        }
        const DWORD code = ::GetLastError();
        // A folder of that name refuses with access denied, as a folder we may not write
        // into does: only a name that is there is passed over.
        const bool taken = code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS ||
                           (code == ERROR_ACCESS_DENIED &&
                            ::GetFileAttributesW(pc98::wide_path(path).c_str()) != INVALID_FILE_ATTRIBUTES);
        if (!taken) {
            error = "cannot create " + path + ": " + pc98::system_message(code);
            return "";
        }
    }
    error = "every name zkedit-shot-1.png ... zkedit-shot-" + std::to_string(MAX_SHOTS) + ".png in " + folder +
            " is taken";
    return "";
}

}  // namespace host
