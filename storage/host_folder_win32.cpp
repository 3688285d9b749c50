// A host folder on Windows. The read-only attribute of a file is its read-only flag; a
// folder's flag means nothing to the system (Explorer sets it on folders it customises),
// so every folder takes new files that the system lets us write. A file is replaced
// whole: the new contents go into a new file in the same folder, flushed
// (FlushFileBuffers), then moved over the old one with MoveFileExW(REPLACE_EXISTING |
// WRITE_THROUGH), which returns once the move is on the disk. A symbolic link is
// replaced by a file only where zkedit writes a file of its own (replace_link).
#include "storage/host_folder.h"

#include <windows.h>

#include <random>

#include "storage/wide_path.h"

namespace pc98 {

namespace {

constexpr char NEW_FILE_MARK[] = ".zkedit-";   // then six characters

std::string folder_of(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::string leaf_of(const std::string& path) { return path.substr(path.find_last_of("/\\") + 1); }

bool attributes_of(const std::string& path, WIN32_FILE_ATTRIBUTE_DATA& data) {
    return ::GetFileAttributesExW(wide_path(path).c_str(), GetFileExInfoStandard, &data) != 0;
}

VolumeError write_error() {
    const DWORD code = ::GetLastError();
    if (code == ERROR_ACCESS_DENIED || code == ERROR_WRITE_PROTECT) return VolumeError::read_only_folder;
    return code == ERROR_DISK_FULL || code == ERROR_HANDLE_DISK_FULL ? VolumeError::no_space : VolumeError::io;
}

// A new file in `folder` beside `name`, holding `bytes` and flushed. Returns its path, or
// "" after a failure, when nothing is left of it.
std::string write_new_file(const std::string& folder, const std::string& name, const std::vector<uint8_t>& bytes,
                           FileFaults& faults) {
    static std::mt19937 random(std::random_device{}() ^ ::GetCurrentProcessId());
    static constexpr char LETTERS[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string path = folder + "/." + name + NEW_FILE_MARK;
        for (int i = 0; i < 6; ++i) path += LETTERS[random() % (sizeof LETTERS - 1)];
        const std::wstring wide = wide_path(path);
        HANDLE file = ::CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            if (::GetLastError() == ERROR_FILE_EXISTS) continue;
            return {};
        }
        bool ok = !faults.fails(FileStep::write);
        for (size_t done = 0; ok && done < bytes.size();) {
            DWORD put = 0;
            const DWORD ask = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
            ok = ::WriteFile(file, bytes.data() + done, ask, &put, nullptr) && put > 0;
            done += put;
        }
        ok = ok && !faults.fails(FileStep::flush) && ::FlushFileBuffers(file);
        const DWORD code = ::GetLastError();
        ok = ::CloseHandle(file) && ok;
        if (ok) return path;
        ::DeleteFileW(wide.c_str());
        ::SetLastError(code);
        return {};
    }
    return {};
}

// The new file `temporary` put in place at `target`: over the file there, or only where
// there is none. The new file is removed when it could not be put in place.
bool put_in_place(const std::string& temporary, const std::string& target, bool replacing, FileFaults& faults) {
    const std::wstring from = wide_path(temporary);
    const DWORD how = MOVEFILE_WRITE_THROUGH | (replacing ? MOVEFILE_REPLACE_EXISTING : 0);
    const std::wstring to = wide_path(target);
    if (faults.fails(FileStep::rename) || !::MoveFileExW(from.c_str(), to.c_str(), how)) {
        DWORD code = ::GetLastError();
        // A file another program holds open, not letting it be deleted, cannot be
        // replaced: said as such, not as a folder that takes no files.
        if (code == ERROR_ACCESS_DENIED && replacing) {
            HANDLE h = ::CreateFileW(to.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                     OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
            if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
            else if (::GetLastError() == ERROR_SHARING_VIOLATION) code = ERROR_SHARING_VIOLATION;
        }
        ::DeleteFileW(from.c_str());
        ::SetLastError(code);
        return false;
    }
    // WRITE_THROUGH: the move is on the disk when MoveFileExW returns.
    return !faults.fails(FileStep::folder_flush);
}

}  // namespace

std::optional<VolumeEntry> host_entry(const std::string& path, std::string name) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!attributes_of(path, data) || (data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE)) return std::nullopt;
    const bool folder = data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
    return VolumeEntry{std::move(name), folder, !folder && (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY),
                       uint64_t{data.nFileSizeHigh} << 32 | data.nFileSizeLow};
}

bool flush_folder(const std::string&) {
    // Windows has no flush of a folder's entries: the moves that change them are written
    // through (put_in_place).
    return true;
}

int make_folders(const std::string& path, mode_t, std::string* failed) {
    std::vector<std::string> missing;   // deepest first, up to the first that is there
    for (std::string p = path; !p.empty() && !host_entry(p, ""); p = folder_of(p)) {
        missing.push_back(p);
        if (folder_of(p) == p || p.size() <= 3) break;   // "C:\", "\\server\share", "."
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (::CreateDirectoryW(wide_path(*it).c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS)
            continue;
        if (failed) *failed = *it;
        return ::GetLastError() == ERROR_ACCESS_DENIED ? EACCES : ::GetLastError() == ERROR_WRITE_PROTECT ? EROFS : EIO;
    }
    return 0;
}

void remove_leftovers(const std::string& folder) {
    WIN32_FIND_DATAW found;
    HANDLE search = ::FindFirstFileW(wide_path(folder + "/.*" + NEW_FILE_MARK + "??????").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    const size_t mark = sizeof NEW_FILE_MARK - 1;
    do {
        const std::string name = utf8(found.cFileName);
        if (name.size() < 1 + mark + 6 + 1 || name[0] != '.' ||
            name.compare(name.size() - 6 - mark, mark, NEW_FILE_MARK) != 0 ||
            (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
            continue;
        ::DeleteFileW(wide_path(folder + "/" + name).c_str());
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
}

bool HostFolder::read_file(const std::string& folder, const std::string& name, std::vector<uint8_t>& bytes) const {
    HANDLE file = ::CreateFileW(wide_path(host_path(folder, name)).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD code = ::GetLastError();
        return fail(code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ? VolumeError::not_found
                                                                                : VolumeError::io,
                    false);
    }
    struct Closer {
        HANDLE h;
        ~Closer() { ::CloseHandle(h); }
    } closer{file};
    // A sparse file of gigabytes is refused by its size, and one that grows while it is
    // read by what was read.
    LARGE_INTEGER size;
    if (!::GetFileSizeEx(file, &size)) return fail(VolumeError::io, false);
    if (static_cast<uint64_t>(size.QuadPart) > MAX_FILE_BYTES) return fail(VolumeError::too_large, false);
    std::vector<uint8_t> read;
    uint8_t buffer[8192];
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(file, buffer, sizeof buffer, &got, nullptr)) return fail(VolumeError::io, false);
        if (got == 0) break;
        if (read.size() + got > MAX_FILE_BYTES) return fail(VolumeError::too_large, false);
        read.insert(read.end(), buffer, buffer + got);
    }
    bytes = std::move(read);
    return fail(VolumeError::none, true);
}

bool HostFolder::takes_new_files(const std::string& folder) const {
    const auto entry = host_entry(host_path(folder), "");
    if (!entry || !entry->folder) return fail(VolumeError::not_found, false);
    return fail(VolumeError::none, true);
}

bool HostFolder::replace_file(const std::string& folder, const std::string& name, const std::vector<uint8_t>& bytes,
                              FileFaults& faults, const OldBytesKept&) {
    const std::string target = host_path(folder, name);
    const auto entry = host_entry(target, name);
    if (!entry || entry->folder) return fail(VolumeError::not_found, false);
    const std::string temporary = write_new_file(folder_of(target), leaf_of(target), bytes, faults);
    const bool done = !temporary.empty() && put_in_place(temporary, target, true, faults);
    return fail(done ? VolumeError::none : write_error(), done);
}

bool HostFolder::create_file(const std::string& folder, const std::string& name, const std::vector<uint8_t>& bytes,
                             FileFaults& faults) {
    const std::string dir = host_path(folder);
    const std::string temporary = write_new_file(dir, name, bytes, faults);
    const bool done = !temporary.empty() && put_in_place(temporary, dir + "/" + name, false, faults);
    return fail(done ? VolumeError::none : write_error(), done);
}

std::optional<std::string> HostFolder::find_link(const std::string& folder, const std::string& name) const {
    if (name.empty() || name == "." || name == "..") return std::nullopt;
    // Names are told apart without case by the system itself.
    const DWORD attributes = ::GetFileAttributesW(wide_path(host_path(folder, name)).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return std::nullopt;
    return name;
}

bool HostFolder::replace_link(const std::string& folder, const std::string& name, const std::vector<uint8_t>& bytes,
                              FileFaults& faults) {
    if (!find_link(folder, name)) return fail(VolumeError::not_found, false);
    // The move replaces the link itself, never what it points to.
    const std::string dir = host_path(folder);
    const std::string temporary = write_new_file(dir, name, bytes, faults);
    const bool done = !temporary.empty() && put_in_place(temporary, dir + "/" + name, true, faults);
    return fail(done ? VolumeError::none : write_error(), done);
}

}  // namespace pc98
