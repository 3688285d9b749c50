#include "storage/volume.h"

#include <algorithm>

namespace pc98 {

bool same_name_ignoring_case(const std::string& a, const std::string& b) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

const char* volume_error_text(VolumeError error) {
    switch (error) {
    case VolumeError::none: return "no error";
    case VolumeError::not_found: return "it does not exist";
    case VolumeError::read_only_file: return "it is read-only";
    case VolumeError::read_only: return "the image file is read-only";
    case VolumeError::read_only_folder: return "the folder is read-only";
    case VolumeError::write_protected: return "the image is write-protected";
    case VolumeError::too_large: return "it is larger than 16 MiB, too large to be a slot file";
    case VolumeError::damaged_file: return "its cluster chain in the image is damaged";
    case VolumeError::damaged_folder: return "its folder in the image is damaged";
    case VolumeError::damaged_volume:
        return "the file system in the image is damaged; a disk checker such as fsck.fat mends it";
    case VolumeError::full: return "the disk is full";
    case VolumeError::no_space: return "no room is left on the disk that holds it";
    case VolumeError::changed: return "another program changed the image meanwhile";
    case VolumeError::io: return "the disk cannot be read or written";
    }
    return "unknown error";
}

std::optional<VolumeEntry> Volume::find(const std::string& folder, const std::string& name,
                                        bool want_folder) const {
    std::vector<VolumeEntry> entries;
    if (name.empty() || !list(folder, entries)) return std::nullopt;
    std::optional<VolumeEntry> best;
    for (VolumeEntry& e : entries) {
        if (e.folder != want_folder || !same_name_ignoring_case(e.name, name)) continue;
        if (e.name == name) return e;
        if (!best || e.name < best->name) best = std::move(e);
    }
    return best;
}

std::optional<std::string> Volume::find_link(const std::string&, const std::string&) const { return std::nullopt; }

bool Volume::replace_link(const std::string&, const std::string&, const std::vector<uint8_t>&, FileFaults&) {
    return false;
}

}  // namespace pc98
