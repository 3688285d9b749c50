#include "storage/volume.h"

#include <algorithm>

namespace pc98 {

bool same_name_ignoring_case(const std::string& a, const std::string& b) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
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
