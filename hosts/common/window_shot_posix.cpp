#include "hosts/common/window_shot.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace host {

namespace {

constexpr int MAX_SHOTS = 100000;

std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool is_folder(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_directory(path, ec);
}

// XDG_PICTURES_DIR from user-dirs.dirs: a line XDG_PICTURES_DIR="$HOME/Pictures" or
// "/absolute/path". Only a leading $HOME is expanded; nothing else is interpreted.
std::string pictures_from_user_dirs(const std::string& home) {
    std::string config = env("XDG_CONFIG_HOME");
    if (config.empty() && !home.empty()) config = home + "/.config";
    if (config.empty()) return "";
    std::ifstream in(config + "/user-dirs.dirs");
    const std::string key = "XDG_PICTURES_DIR=\"";
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(key, 0) != 0 || line.size() < key.size() + 1 || line.back() != '"') continue;
        std::string value = line.substr(key.size(), line.size() - key.size() - 1);
        if (value.rfind("$HOME", 0) == 0) value = home.empty() ? "" : home + value.substr(5);
        return value.empty() || value[0] != '/' ? "" : value;
    }
    return "";
}

}  // namespace

std::string pictures_folder() {
    const std::string home = env("HOME");
    for (const std::string& candidate :
         {env("XDG_PICTURES_DIR"), pictures_from_user_dirs(home), home.empty() ? "" : home + "/Pictures"})
        if (is_folder(candidate)) return candidate;
    return ".";
}

std::string claim_window_shot(const std::string& folder, std::string& error) {
    for (int n = 1; n <= MAX_SHOTS; ++n) {
        const std::string path = folder + "/zkedit-shot-" + std::to_string(n) + ".png";
        // O_EXCL also fails on a link, even one that points nowhere: nothing is replaced.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        if (errno != EEXIST) {
            error = "cannot create " + path + ": " + std::strerror(errno);
            return "";
        }
    }
    error = "every name zkedit-shot-1.png ... zkedit-shot-" + std::to_string(MAX_SHOTS) + ".png in " + folder +
            " is taken";
    return "";
}

}  // namespace host
