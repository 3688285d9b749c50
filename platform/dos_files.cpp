#include "platform/dos_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "platform/machine.h"

namespace pc98 {

namespace fs = std::filesystem;

namespace {

constexpr int16_t FIRST_HANDLE = 5;   // 0-4 are the standard devices
constexpr int16_t LAST_HANDLE = 254;

bool same_ignoring_case(const std::string& a, const std::string& b) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

bool is_kind(const std::string& path, bool folder) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && (folder ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode));
}

// The entry of `folder` named `leaf` in any case, a file or a folder as asked: the exact
// name first, else the first in byte order of those that differ only in case. Empty
// when there is none.
std::string find_entry(const std::string& folder, const std::string& leaf, bool want_folder) {
    if (leaf.empty()) return {};
    if (is_kind(folder + "/" + leaf, want_folder)) return leaf;
    std::string best;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (same_ignoring_case(name, leaf) && is_kind(folder + "/" + name, want_folder) &&
            (best.empty() || name < best))
            best = name;
    }
    return best;
}

struct SplitName {
    std::string folder;   // host folder, empty when a folder of the name is missing
    std::string leaf;
};

// A DOS name relative to the current directory has its folders matched without regard
// to case too; an absolute name (a PATH entry) names host folders as they are.
SplitName split(const std::string& current_directory, const std::string& name) {
    std::string n = name;
    std::replace(n.begin(), n.end(), '\\', '/');
    const size_t slash = n.rfind('/');
    if (slash == std::string::npos) return {current_directory, n};
    const std::string leaf = n.substr(slash + 1);
    if (n[0] == '/') return {slash == 0 ? "/" : n.substr(0, slash), leaf};
    std::string folder = current_directory;
    size_t start = 0;
    while (start < slash) {
        const size_t end = n.find('/', start);
        const std::string part = n.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".") continue;
        const std::string found = part == ".." ? part : find_entry(folder, part, true);
        if (found.empty()) return {{}, leaf};
        folder += "/" + found;
    }
    return {folder, leaf};
}

// The read-only attribute, checked by hand because root may write anywhere.
bool owner_may_write(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && (st.st_mode & S_IWUSR);
}

}  // namespace

HostFile::~HostFile() { close(); }

int HostFile::close() {
    if (fd_ < 0) return 0;
    const int r = ::close(fd_);
    fd_ = -1;
    return r;
}

void DosFiles::set_path(const std::string& variable) {
    path.clear();
    size_t start = 0;
    while (start <= variable.size()) {
        const size_t end = std::min(variable.find(':', start), variable.size());
        const std::string entry = variable.substr(start, end - start);
        if (!entry.empty()) {
            std::error_code ec;
            const fs::path absolute = fs::absolute(entry, ec);
            path.push_back(ec ? entry : absolute.string());
        }
        start = end + 1;
    }
}

std::string DosFiles::resolve(const std::string& name) const {
    const SplitName s = split(current_directory, name);
    if (s.folder.empty()) return {};
    const std::string leaf = find_entry(s.folder, s.leaf, false);
    return leaf.empty() ? std::string() : s.folder + "/" + leaf;
}

int16_t DosFiles::open(const std::string& name, int mode, bool create, bool truncate) {
    static constexpr int ACCESS[] = {O_RDONLY, O_WRONLY, O_RDWR};
    if (mode < 0 || mode > 2) return -1;
    int16_t handle = FIRST_HANDLE;
    while (handle <= LAST_HANDLE && open_files.count(handle)) ++handle;
    if (handle > LAST_HANDLE) return -1;

    int flags = ACCESS[mode] | O_CLOEXEC;
    std::string host_path = resolve(name);
    if (!host_path.empty()) {
        if (mode != 0 && !owner_may_write(host_path)) return -1;
        if (truncate) flags |= O_TRUNC;
    } else {
        if (!create) return -1;
        const SplitName s = split(current_directory, name);
        if (s.folder.empty() || s.leaf.empty() || !owner_may_write(s.folder)) return -1;
        host_path = s.folder + "/" + s.leaf;
        flags |= O_CREAT | O_EXCL;
    }
    int fd;
    do fd = ::open(host_path.c_str(), flags, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    open_files.emplace(handle, HostFile(fd));
    return handle;
}

int DosFiles::fd_of(int16_t handle) const {
    const auto it = open_files.find(handle);
    return it == open_files.end() ? -1 : it->second.fd();
}

int32_t DosFiles::read(int16_t handle, void* buffer, uint16_t n) {
    const int fd = fd_of(handle);
    if (fd < 0 || injected_failure()) return -1;
    size_t done = 0;
    while (done < n) {
        const ssize_t r = ::read(fd, static_cast<uint8_t*>(buffer) + done, n - done);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return -1;
        if (r == 0) break;
        done += static_cast<size_t>(r);
    }
    return static_cast<int32_t>(done);
}

// DOS cuts the file at the file pointer on a write of 0 bytes; that is never wanted
// here and would lose data, so such a write does nothing.
int32_t DosFiles::write(int16_t handle, const void* data, uint16_t n) {
    const int fd = fd_of(handle);
    if (fd < 0 || injected_failure()) return -1;
    size_t done = 0;
    while (done < n) {
        const ssize_t r = ::write(fd, static_cast<const uint8_t*>(data) + done, n - done);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return -1;
        done += static_cast<size_t>(r);
    }
    return static_cast<int32_t>(done);
}

int32_t DosFiles::seek(int16_t handle, int32_t offset, uint8_t whence) {
    static constexpr int WHENCE[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    const int fd = fd_of(handle);
    if (fd < 0 || whence > 2) return -1;
    const off_t r = ::lseek(fd, offset, WHENCE[whence]);
    if (r < 0 || r > INT32_MAX) return -1;
    return static_cast<int32_t>(r);
}

int16_t DosFiles::commit(int16_t handle) {
    const int fd = fd_of(handle);
    return fd >= 0 && !injected_failure() && ::fsync(fd) == 0 ? 0 : -1;
}

int16_t DosFiles::close(int16_t handle) {
    const auto it = open_files.find(handle);
    if (it == open_files.end()) return -1;
    const int r = it->second.close();
    open_files.erase(it);
    return r == 0 ? 0 : -1;
}

// INT 21h AH=3Dh
int16_t dos_open(const char* name, OpenMode mode) {
    Machine& m = machine();
    m.enter();
    return m.files.open(name, static_cast<int>(mode), false, false);
}

// INT 21h AH=3Ch: an existing file (of that name in any case) is truncated.
int16_t dos_create(const char* name) {
    Machine& m = machine();
    m.enter();
    return m.files.open(name, static_cast<int>(OpenMode::read_write), true, true);
}

// INT 21h AH=6Ch, "open if it exists, else create"
int16_t dos_open_or_create(const char* name, OpenMode mode) {
    Machine& m = machine();
    m.enter();
    return m.files.open(name, static_cast<int>(mode), true, false);
}

// INT 21h AH=3Fh
int32_t dos_read(int16_t handle, void* buffer, uint16_t n) {
    Machine& m = machine();
    m.enter();
    return m.files.read(handle, buffer, n);
}

// INT 21h AH=40h
int32_t dos_write_file(int16_t handle, const void* data, uint16_t n) {
    Machine& m = machine();
    m.enter();
    return m.files.write(handle, data, n);
}

// INT 21h AH=42h: whence 0 start, 1 current, 2 end.
int32_t dos_seek(int16_t handle, int32_t offset, uint8_t whence) {
    Machine& m = machine();
    m.enter();
    return m.files.seek(handle, offset, whence);
}

// INT 21h AH=68h
int16_t dos_commit(int16_t handle) {
    Machine& m = machine();
    m.enter();
    return m.files.commit(handle);
}

// INT 21h AH=3Eh
int16_t dos_close(int16_t handle) {
    Machine& m = machine();
    m.enter();
    return m.files.close(handle);
}

// INT 21h AH=4Eh
bool dos_file_exists(const char* name) {
    Machine& m = machine();
    m.enter();
    return !m.files.resolve(name).empty();
}

size_t dos_path_count() {
    Machine& m = machine();
    m.enter();
    return m.files.path.size();
}

const char* dos_path_entry(size_t i) {
    Machine& m = machine();
    m.enter();
    return i < m.files.path.size() ? m.files.path[i].c_str() : nullptr;
}

}  // namespace pc98
