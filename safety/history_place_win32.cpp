#include <windows.h>

#include "safety/history.h"
#include "storage/host_path.h"
#include "storage/wide_path.h"

namespace host {

const char* const NO_HISTORY_FOLDER = "LOCALAPPDATA is not set";

std::string history_folder() {
    // XDG_STATE_HOME when it is set to an absolute path (as under MSYS2 or Cygwin, and
    // in the tests), else the user's local application data (C:\Users\NAME\AppData\Local),
    // never a roaming profile's: versions are of the saves on this machine. Its path is
    // shown with backslashes alone, as Windows writes paths.
    wchar_t folder[32768];
    constexpr DWORD SIZE = sizeof folder / sizeof *folder;
    DWORD n = ::GetEnvironmentVariableW(L"XDG_STATE_HOME", folder, SIZE);
    if (n > 0 && n < SIZE) {
        const std::string state = pc98::utf8(std::wstring(folder, n));
        if (state[0] == '/' || state[0] == '\\' || pc98::fs_path(state).is_absolute())
            return pc98::with_separators(state + "/zkedit/history");
    }
    n = ::GetEnvironmentVariableW(L"LOCALAPPDATA", folder, SIZE);
    if (n == 0 || n >= SIZE) return {};
    return pc98::with_separators(pc98::utf8(std::wstring(folder, n)) + "/zkedit/history");
}

}  // namespace host
