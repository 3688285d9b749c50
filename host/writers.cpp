#include "host/writers.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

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

std::string program_of(const std::string& process) {
    std::ifstream in(process + "/comm");
    std::string name;
    std::getline(in, name);
    return name;
}

// Whether the process at `process` (/proc/PID) holds the file of `target` open for writing.
bool writes(const std::string& process, const struct stat& target) {
    const std::string fds = process + "/fd";
    DIR* d = ::opendir(fds.c_str());
    if (d == nullptr) return false;
    bool found = false;
    while (const dirent* e = ::readdir(d)) {
        if (!is_pid(e->d_name)) continue;
        struct stat st;
        // stat() follows the descriptor's link to the open file itself, even one deleted
        // or renamed since it was opened.
        if (::stat((fds + "/" + e->d_name).c_str(), &st) != 0) continue;
        if (st.st_dev != target.st_dev || st.st_ino != target.st_ino) continue;
        const int mode = access_mode(process + "/fdinfo/" + e->d_name);
        if (mode == O_WRONLY || mode == O_RDWR) {
            found = true;
            break;
        }
    }
    ::closedir(d);
    return found;
}

}  // namespace

std::vector<FileWriter> writers_of(const std::string& path) {
    std::vector<FileWriter> found;
    struct stat target;
    if (::stat(path.c_str(), &target) != 0) return found;
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) return found;
    const pid_t self = ::getpid();
    const uid_t user = ::geteuid();
    while (const dirent* e = ::readdir(proc)) {
        if (!is_pid(e->d_name)) continue;
        const long pid = std::strtol(e->d_name, nullptr, 10);
        if (pid == self) continue;
        const std::string process = std::string("/proc/") + e->d_name;
        struct stat owner;
        if (::stat(process.c_str(), &owner) != 0 || owner.st_uid != user) continue;
        if (writes(process, target)) found.push_back({static_cast<int32_t>(pid), program_of(process)});
    }
    ::closedir(proc);
    std::sort(found.begin(), found.end(), [](const FileWriter& a, const FileWriter& b) { return a.pid < b.pid; });
    return found;
}

}  // namespace host
