// What a host folder does alike on every system: the host paths of its names.
#include "storage/host_folder.h"

#include <filesystem>

#include "storage/host_node.h"
#include "storage/host_path.h"

namespace pc98 {

namespace fs = std::filesystem;

std::string HostFolder::host_path(const std::string& folder, const std::string& name) const {
    std::string path = root_;
    for (const std::string* part : {&folder, &name}) {
        if (part->empty()) continue;
        if (path.empty() || (path.back() != '/' && path.back() != PATH_SEPARATOR)) path += PATH_SEPARATOR;
        path += *part;
    }
    return with_separators(std::move(path));
}

std::string HostFolder::origin(const std::string& folder) const {
    std::error_code ec;
    const fs::path p = fs::weakly_canonical(fs::absolute(fs_path(host_path(folder)), ec), ec);
    const std::string path = ec ? host_path(folder) : utf8_path(p);
    // A folder's path may read as an image's origin (a folder named "game.hdi::\"): such
    // a path, and one that is not absolute, is named as a folder, so that no image and
    // no other folder shares its history. Every other path is its own origin, as always.
    if (path.find("::\\") != std::string::npos || path.empty() || !fs_path(path).is_absolute())
        return FOLDER_ORIGIN + path;
    return path;
}

bool HostFolder::list(const std::string& folder, std::vector<VolumeEntry>& entries) const {
    fault_ = VolumeError::none;
    const std::string dir = host_path(folder);
    std::vector<FolderName> names;
    if (!list_folder(dir, names)) return false;
    entries.clear();
    for (const FolderName& e : names)   // each as it is through a link
        if (auto entry = host_entry(joined_path(dir, e.name), e.name)) entries.push_back(std::move(*entry));
    return true;
}

std::optional<VolumeEntry> HostFolder::find(const std::string& folder, const std::string& name,
                                            bool want_folder) const {
    fault_ = VolumeError::none;
    if (name.empty() || name == "." || name == "..") return std::nullopt;
    if (auto exact = host_entry(host_path(folder, name), name); exact && exact->folder == want_folder)
        return exact;
    // Another case of the name: only the names that match are looked at, so that a big
    // folder on PATH (/usr/bin) costs one listing, not a look at each of its files.
    const std::string dir = host_path(folder);
    std::vector<FolderName> names;
    if (!list_folder(dir, names)) return std::nullopt;
    std::optional<VolumeEntry> best;   // the first in byte order, as for any volume
    for (const FolderName& e : names) {
        if (!same_name_ignoring_case(e.name, name) || (best && e.name >= best->name)) continue;
        if (auto entry = host_entry(joined_path(dir, e.name), e.name); entry && entry->folder == want_folder)
            best = std::move(entry);
    }
    return best;
}

}  // namespace pc98
