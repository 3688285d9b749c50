#include "storage/host_node.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pc98 {

HostNode host_node(const std::string& path, bool follow) {
    struct stat st;
    if ((follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0) return {};
    HostNode node;
    node.kind = S_ISREG(st.st_mode)   ? HostNode::file
                : S_ISDIR(st.st_mode) ? HostNode::folder
                : S_ISLNK(st.st_mode) ? HostNode::link
                                      : HostNode::other;
    node.writable = st.st_mode & S_IWUSR;
    node.volume = static_cast<uint64_t>(st.st_dev);
    node.index = static_cast<uint64_t>(st.st_ino);
    node.changed_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return node;
}

HostNode host_kind(const std::string& path, bool follow) {
    HostNode node = host_node(path, follow);   // one stat either way
    node.volume = node.index = 0;
    return node;
}

bool list_folder(const std::string& path, std::vector<FolderName>& names) {
    DIR* d = ::opendir(path.c_str());
    if (d == nullptr) return false;
    names.clear();
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        HostNode::Kind kind = e->d_type == DT_REG   ? HostNode::file
                              : e->d_type == DT_DIR ? HostNode::folder
                              : e->d_type == DT_LNK ? HostNode::link
                                                    : HostNode::other;
        // A file system that does not say: looked at, not followed.
        if (e->d_type == DT_UNKNOWN) kind = host_node(path + "/" + name, false).kind;
        names.push_back({name, kind});
    }
    ::closedir(d);
    return true;
}

HostFile open_own_file(const std::string& path) {
    HostFile file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st;
    if (file.fd() < 0 || ::fstat(file.fd(), &st) != 0 || !S_ISREG(st.st_mode)) return HostFile();
    return file;
}

}  // namespace pc98
