#include "safety/writers.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "storage/file.h"

namespace host {

namespace {

// ---- The kernel's own count of writers: a read lease (Linux) ----

enum class Lease {
    no_writer,     // granted: no descriptor or mapping anywhere has the file open for writing
    refused,       // someone has it open for writing (this process, another user's, anyone)
    unavailable,   // no answer: not the file's owner, no leases on its file system, ...
};

// Takes a read lease on the file `target` names and gives it back at once. A process
// that opens the file for writing meanwhile waits the microseconds until it is given
// back; the signal that would tell this process to give it up is ignored meanwhile (its
// default ends the process).
Lease read_lease(const std::string& path, const struct stat& target) {
    // O_NONBLOCK: a write lease someone else holds refuses the open instead of waiting.
    const pc98::HostFile file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st;
    if (file.fd() < 0 || ::fstat(file.fd(), &st) != 0 || st.st_dev != target.st_dev || st.st_ino != target.st_ino)
        return Lease::unavailable;
    struct sigaction ignore {}, before {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGIO, &ignore, &before);
    const int r = ::fcntl(file.fd(), F_SETLEASE, F_RDLCK);
    const int error = errno;
    if (r == 0) ::fcntl(file.fd(), F_SETLEASE, F_UNLCK);
    ::sigaction(SIGIO, &before, nullptr);
    if (r == 0) return Lease::no_writer;
    return error == EAGAIN ? Lease::refused : Lease::unavailable;
}

// ---- Who writes: the processes under /proc (Linux) ----

// A /proc entry that is a process: its name all digits.
bool is_pid(const char* name) {
    if (*name == 0) return false;
    for (const char* c = name; *c; ++c)
        if (*c < '0' || *c > '9') return false;
    return true;
}

// The access mode of one open file from its fdinfo ("flags:\t0100002", octal); -1 when
// it cannot be read.
int access_mode(const std::string& fdinfo) {
    std::ifstream in(fdinfo);
    for (std::string line; std::getline(in, line);) {
        if (line.compare(0, 6, "flags:") != 0) continue;
        char* end = nullptr;
        const unsigned long flags = std::strtoul(line.c_str() + 6, &end, 8);
        return end == line.c_str() + 6 ? -1 : static_cast<int>(flags & O_ACCMODE);
    }
    return -1;
}

// The process's effective user from its status ("Uid:\treal\teffective\t..."); -1 when
// it cannot be read. (The owner of /proc/PID is no guide: a process that changed its
// user is shown as root's.)
long effective_user(const std::string& process) {
    std::ifstream in(process + "/status");
    for (std::string line; std::getline(in, line);) {
        if (line.compare(0, 4, "Uid:") != 0) continue;
        std::istringstream fields(line.substr(4));
        long real = -1, effective = -1;
        return fields >> real >> effective ? effective : -1;
    }
    return -1;
}

std::string program_of(const std::string& process) {
    std::ifstream in(process + "/comm");
    std::string name;
    std::getline(in, name);
    return name;
}

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Marks which of `targets` the process at `process` (/proc/PID) holds through a
// descriptor open for writing.
void written_through_descriptors(const std::string& process, const std::vector<struct stat>& targets,
                                 std::vector<bool>& found) {
    const std::string fds = process + "/fd";
    DIR* d = ::opendir(fds.c_str());
    if (d == nullptr) return;
    char link[16];
    while (const dirent* e = ::readdir(d)) {
        if (!is_pid(e->d_name)) continue;
        const std::string fd = fds + "/" + e->d_name;
        // Pipes, sockets and the like ("pipe:[123]") are no files; the link itself is
        // read without touching what it names.
        if (::readlink(fd.c_str(), link, sizeof link) <= 0 || link[0] != '/') continue;
        struct stat st;
        // stat() follows the descriptor's link to the open file itself, even one deleted
        // or renamed since it was opened.
        if (::stat(fd.c_str(), &st) != 0) continue;
        int mode = -2;   // not read yet
        for (size_t i = 0; i < targets.size(); ++i) {
            if (!same_file(st, targets[i])) continue;
            if (mode == -2) mode = access_mode(process + "/fdinfo/" + e->d_name);
            if (mode == O_WRONLY || mode == O_RDWR) found[i] = true;
        }
    }
    ::closedir(d);
}

// Marks which of `targets` the process maps shared and writable ("rw-s" in
// /proc/PID/maps: "START-END PERMS OFFSET MAJOR:MINOR INODE PATH", the device in hex),
// a way to write the file that needs no descriptor once the mapping is made. A mapping
// whose inode matches on another device number (some file systems give stat() another
// one than the mapping table) counts when the mapped file itself, looked at through
// /proc/PID/map_files, is the target.
void written_through_mappings(const std::string& process, const std::vector<struct stat>& targets,
                              std::vector<bool>& found) {
    std::ifstream maps(process + "/maps");
    for (std::string line; std::getline(maps, line);) {
        char range[64], perms[8];
        unsigned long long offset = 0, inode = 0;
        unsigned int major_id = 0, minor_id = 0;
        if (std::sscanf(line.c_str(), "%63s %7s %llx %x:%x %llu", range, perms, &offset, &major_id, &minor_id,
                        &inode) != 6 ||
            inode == 0 || std::strlen(perms) < 4 || perms[1] != 'w' || perms[3] != 's')
            continue;
        for (size_t i = 0; i < targets.size(); ++i) {
            if (found[i] || static_cast<unsigned long long>(targets[i].st_ino) != inode) continue;
            if (major(targets[i].st_dev) == major_id && minor(targets[i].st_dev) == minor_id) {
                found[i] = true;
                continue;
            }
            struct stat st;
            if (::stat((process + "/map_files/" + range).c_str(), &st) == 0 && same_file(st, targets[i]))
                found[i] = true;
        }
    }
}

// Every process of this user but this one that writes any of `targets`, for each
// target in order, in the order of their pids.
std::vector<std::vector<FileWriter>> processes_writing(const std::vector<struct stat>& targets) {
    std::vector<std::vector<FileWriter>> found(targets.size());
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) return found;
    const pid_t self = ::getpid();
    const uid_t user = ::geteuid();
    while (const dirent* e = ::readdir(proc)) {
        if (!is_pid(e->d_name)) continue;
        const long pid = std::strtol(e->d_name, nullptr, 10);
        if (pid == self) continue;
        const std::string process = std::string("/proc/") + e->d_name;
        if (effective_user(process) != static_cast<long>(user)) continue;
        std::vector<bool> held(targets.size(), false);
        written_through_descriptors(process, targets, held);
        if (std::find(held.begin(), held.end(), false) != held.end())
            written_through_mappings(process, targets, held);
        if (std::find(held.begin(), held.end(), true) == held.end()) continue;
        const std::string program = program_of(process);
        for (size_t t = 0; t < held.size(); ++t)
            if (held[t]) found[t].push_back({static_cast<int32_t>(pid), program});
    }
    ::closedir(proc);
    for (std::vector<FileWriter>& writers : found)
        std::sort(writers.begin(), writers.end(), [](const FileWriter& a, const FileWriter& b) { return a.pid < b.pid; });
    return found;
}

}  // namespace

std::vector<std::vector<FileWriter>> writers_of(const std::vector<std::string>& paths) {
    std::vector<std::vector<FileWriter>> found(paths.size());
    // A file that does not exist, or is no regular file (a folder, which no one can open
    // for writing), has no writers; one the lease clears has none either. The rest are
    // looked for under /proc, all in one pass.
    std::vector<struct stat> targets;
    std::vector<size_t> index;
    for (size_t i = 0; i < paths.size(); ++i) {
        struct stat st;
        if (::stat(paths[i].c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (read_lease(paths[i], st) == Lease::no_writer) continue;
        targets.push_back(st);
        index.push_back(i);
    }
    if (targets.empty()) return found;
    std::vector<std::vector<FileWriter>> writing = processes_writing(targets);
    for (size_t t = 0; t < targets.size(); ++t) found[index[t]] = std::move(writing[t]);
    return found;
}

}  // namespace host
