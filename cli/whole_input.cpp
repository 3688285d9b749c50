#include "cli/whole_input.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "storage/file.h"
#include "storage/host_folder.h"

namespace host {

std::string read_whole_input(const std::string& name, size_t max_bytes, bool stdin_open, std::string& text) {
    const bool standard_input = name == "-";
    if (standard_input && !stdin_open) return "standard input is closed";
    // (Windows opens no folder as a file.)
    if (const auto entry = standard_input ? std::nullopt : pc98::host_entry(name, ""); entry && entry->folder)
        return "it is a folder";
    // Standard input stays open.
    std::string why;
    const pc98::HostFile opened = standard_input ? pc98::HostFile() : pc98::open_to_read(name, why);
    const int fd = standard_input ? STDIN_FILENO : opened.fd();
    if (fd < 0) return why;
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return standard_input && errno == EBADF ? "standard input is closed" : std::strerror(errno);
    if (S_ISDIR(st.st_mode)) return "it is a folder";
    text.clear();
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::strerror(errno);
        if (n == 0) return "";
        if (text.size() + static_cast<size_t>(n) > max_bytes) {
            text.clear();
            return "it is larger than " + (max_bytes % (size_t{1} << 20) == 0
                                               ? std::to_string(max_bytes >> 20) + " MiB"
                                               : std::to_string(max_bytes) + " bytes");
        }
        text.append(buffer, static_cast<size_t>(n));
    }
}

}  // namespace host
