#include "storage/host_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <filesystem>

namespace pc98 {

namespace fs = std::filesystem;

namespace {

bool stat_of(const std::string& path, struct stat& st) { return ::stat(path.c_str(), &st) == 0; }

std::string folder_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string leaf_of(const std::string& path) { return path.substr(path.rfind('/') + 1); }

mode_t current_umask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// A file zkedit creates: as the umask says, and always writable by its owner.
mode_t new_file_mode() { return (0666 & ~current_umask()) | S_IRUSR | S_IWUSR; }

// A new file in `folder` beside `name`, holding `bytes` and flushed, with permissions
// `mode` and, where `owner` is given and the system lets us, that file's owner and group.
// Returns its path, or "" after a failure, when nothing is left of it.
constexpr char NEW_FILE_MARK[] = ".zkedit-";   // then the six characters of mkstemp

std::string write_new_file(const std::string& folder, const std::string& name,
                           const std::vector<uint8_t>& bytes, mode_t mode,
                           const struct stat* owner, FileFaults& faults) {
    std::string path = folder + "/." + name + NEW_FILE_MARK + "XXXXXX";
    HostFile file(::mkostemp(path.data(), O_CLOEXEC));
    if (file.fd() < 0) return {};
    // Only root may give a file away; anyone else keeps the new file as their own.
    if (owner) (void)!::fchown(file.fd(), owner->st_uid, owner->st_gid);
    bool ok = ::fchmod(file.fd(), mode) == 0;
    ok = ok && !faults.fails(FileStep::write) && write_all(file.fd(), bytes.data(), bytes.size());
    ok = ok && !faults.fails(FileStep::flush) && ::fsync(file.fd()) == 0;
    ok = file.close() == 0 && ok;
    if (ok) return path;
    const int error = errno;   // why, for the caller
    ::unlink(path.c_str());
    errno = error;
    return {};
}

// Puts the new file `from` under the name `to` that no file holds yet; a file system
// that cannot refuse to replace gets a plain rename (the place lock keeps other editors
// out of the folder).
bool rename_to_new_name(const std::string& from, const std::string& to) {
#ifdef RENAME_NOREPLACE   // not in the web build's C library, whose files are the page's alone
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
#endif
    struct stat st;
    return ::lstat(to.c_str(), &st) != 0 && errno == ENOENT && ::rename(from.c_str(), to.c_str()) == 0;
}

// The new file `temporary` put in place at `target`, and the folder flushed; the new
// file is removed when it could not be put in place.
bool put_in_place(const std::string& temporary, const std::string& target, bool replacing,
                  FileFaults& faults) {
    const bool renamed = !faults.fails(FileStep::rename) &&
                         (replacing ? ::rename(temporary.c_str(), target.c_str()) == 0
                                    : rename_to_new_name(temporary, target));
    if (!renamed) {
        ::unlink(temporary.c_str());
        return false;
    }
    return !faults.fails(FileStep::folder_flush) && flush_folder(folder_of(target));
}

// Why a new file could not be written or put in place, from errno.
VolumeError write_cause() {
    if (errno == EACCES || errno == EROFS) return VolumeError::read_only_folder;
    return is_no_space(errno) ? VolumeError::no_space : VolumeError::io;
}

}  // namespace

std::optional<VolumeEntry> host_entry(const std::string& path, std::string name) {
    struct stat st;
    if (!stat_of(path, st) || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) return std::nullopt;
    return VolumeEntry{std::move(name), S_ISDIR(st.st_mode), (st.st_mode & S_IWUSR) == 0,
                       static_cast<uint64_t>(st.st_size)};
}

int make_folders(const std::string& path, mode_t mode, std::string* failed) {
    std::vector<std::string> missing;   // deepest first, up to the first that is there
    struct stat st;
    for (fs::path p = path; !p.empty() && p != p.root_path() && ::stat(p.c_str(), &st) != 0; p = p.parent_path())
        missing.push_back(p.string());
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        const mode_t wanted = (*it == missing.front() ? mode : 0777) & ~current_umask();
        if (::mkdir(it->c_str(), wanted) != 0) {
            if (errno == EEXIST) continue;   // made meanwhile by someone else
            if (failed) *failed = *it;
            return errno;
        }
        // Just made by us, so not a link: the owner's bits back where the umask took them.
        if ((wanted & S_IRWXU) != S_IRWXU && ::chmod(it->c_str(), wanted | S_IRWXU) != 0) {
            if (failed) *failed = *it;
            return errno;
        }
    }
    return 0;
}

void remove_leftovers(const std::string& folder) {
    DIR* d = ::opendir(folder.c_str());
    if (d == nullptr) return;
    const size_t mark = sizeof NEW_FILE_MARK - 1;
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name.size() < 1 + mark + 6 + 1 || name[0] != '.' ||
            name.compare(name.size() - 6 - mark, mark, NEW_FILE_MARK) != 0)
            continue;
        const std::string path = folder + "/" + name;
        struct stat st;
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(path.c_str());
    }
    ::closedir(d);
}

bool flush_folder(const std::string& folder) {
    HostFile dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.fd() < 0) return false;
    return ::fsync(dir.fd()) == 0 || errno == EINVAL;
}

bool HostFolder::read_file(const std::string& folder, const std::string& name,
                           std::vector<uint8_t>& bytes) const {
    HostFile file(::open(host_path(folder, name).c_str(), O_RDONLY | O_CLOEXEC));
    if (file.fd() < 0) return fail(errno == ENOENT ? VolumeError::not_found : VolumeError::io, false);
    // A sparse file of gigabytes is refused by its size, and one that grows while it is
    // read by what was read.
    struct stat st;
    if (::fstat(file.fd(), &st) != 0) return fail(VolumeError::io, false);
    if (static_cast<uint64_t>(st.st_size) > MAX_FILE_BYTES) return fail(VolumeError::too_large, false);
    std::vector<uint8_t> read;
    uint8_t buffer[8192];
    for (;;) {
        const ssize_t r = ::read(file.fd(), buffer, sizeof buffer);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return fail(VolumeError::io, false);
        if (r == 0) break;
        if (read.size() + static_cast<size_t>(r) > MAX_FILE_BYTES) return fail(VolumeError::too_large, false);
        read.insert(read.end(), buffer, buffer + r);
    }
    bytes = std::move(read);
    return fail(VolumeError::none, true);
}

bool HostFolder::takes_new_files(const std::string& folder) const {
    struct stat st;
    if (!stat_of(host_path(folder), st) || !S_ISDIR(st.st_mode)) return fail(VolumeError::not_found, false);
    return (st.st_mode & S_IWUSR) ? fail(VolumeError::none, true) : fail(VolumeError::read_only_folder, false);
}

bool HostFolder::replace_file(const std::string& folder, const std::string& name,
                              const std::vector<uint8_t>& bytes, FileFaults& faults, const OldBytesKept&) {
    char target[PATH_MAX];
    if (::realpath(host_path(folder, name).c_str(), target) == nullptr) return fail(VolumeError::not_found, false);
    struct stat st;
    if (!stat_of(target, st) || !S_ISREG(st.st_mode)) return fail(VolumeError::not_found, false);
    const std::string temporary =
        write_new_file(folder_of(target), leaf_of(target), bytes, st.st_mode & 07777, &st, faults);
    const bool done = !temporary.empty() && put_in_place(temporary, target, true, faults);
    return fail(done ? VolumeError::none : write_cause(), done);
}

bool HostFolder::create_file(const std::string& folder, const std::string& name,
                             const std::vector<uint8_t>& bytes, FileFaults& faults) {
    const std::string dir = host_path(folder);
    const std::string temporary = write_new_file(dir, name, bytes, new_file_mode(), nullptr, faults);
    const bool done = !temporary.empty() && put_in_place(temporary, dir + "/" + name, false, faults);
    return fail(done ? VolumeError::none : write_cause(), done);
}

std::optional<std::string> HostFolder::find_link(const std::string& folder, const std::string& name) const {
    if (name.empty() || name == "." || name == "..") return std::nullopt;
    const std::string dir = host_path(folder);
    struct stat st;
    std::optional<std::string> chosen;
    if (::lstat((dir + "/" + name).c_str(), &st) == 0) {
        chosen = name;
    } else {
        DIR* d = ::opendir(dir.c_str());
        if (d == nullptr) return std::nullopt;
        while (const dirent* e = ::readdir(d)) {
            const std::string other = e->d_name;
            if (same_name_ignoring_case(other, name) && (!chosen || other < *chosen)) chosen = other;
        }
        ::closedir(d);
    }
    if (!chosen || ::lstat((dir + "/" + *chosen).c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return std::nullopt;
    return chosen;
}

bool HostFolder::replace_link(const std::string& folder, const std::string& name, const std::vector<uint8_t>& bytes,
                              FileFaults& faults) {
    const std::string dir = host_path(folder);
    struct stat st;
    if (::lstat((dir + "/" + name).c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return fail(VolumeError::not_found, false);
    // rename replaces the link itself: its last component is never followed.
    const std::string temporary = write_new_file(dir, name, bytes, new_file_mode(), nullptr, faults);
    const bool done = !temporary.empty() && put_in_place(temporary, dir + "/" + name, true, faults);
    return fail(done ? VolumeError::none : write_cause(), done);
}

}  // namespace pc98
