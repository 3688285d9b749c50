#include "safety/writers.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace host {

namespace {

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

// Which of `targets` the process at `process` (/proc/PID) holds open for writing.
std::vector<bool> written(const std::string& process, const std::vector<struct stat>& targets) {
    std::vector<bool> found(targets.size(), false);
    const std::string fds = process + "/fd";
    DIR* d = ::opendir(fds.c_str());
    if (d == nullptr) return found;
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
            if (st.st_dev != targets[i].st_dev || st.st_ino != targets[i].st_ino) continue;
            if (mode == -2) mode = access_mode(process + "/fdinfo/" + e->d_name);
            if (mode == O_WRONLY || mode == O_RDWR) found[i] = true;
        }
    }
    ::closedir(d);
    return found;
}

}  // namespace

std::vector<std::vector<FileWriter>> writers_of(const std::vector<std::string>& paths) {
    std::vector<std::vector<FileWriter>> found(paths.size());
    // A file that does not exist has no writers; one that cannot be matched is left out.
    std::vector<struct stat> targets;
    std::vector<size_t> index;
    for (size_t i = 0; i < paths.size(); ++i) {
        struct stat st;
        if (::stat(paths[i].c_str(), &st) != 0) continue;
        targets.push_back(st);
        index.push_back(i);
    }
    if (targets.empty()) return found;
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
        const std::vector<bool> held = written(process, targets);
        if (std::find(held.begin(), held.end(), true) == held.end()) continue;
        const std::string program = program_of(process);
        for (size_t t = 0; t < held.size(); ++t)
            if (held[t]) found[index[t]].push_back({static_cast<int32_t>(pid), program});
    }
    ::closedir(proc);
    for (std::vector<FileWriter>& writers : found)
        std::sort(writers.begin(), writers.end(), [](const FileWriter& a, const FileWriter& b) { return a.pid < b.pid; });
    return found;
}

std::vector<FileWriter> writers_of(const std::string& path) {
    return writers_of(std::vector<std::string>{path}).front();
}

}  // namespace host
