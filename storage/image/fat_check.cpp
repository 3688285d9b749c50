#include "storage/image/fat_check.h"

#include <array>
#include <set>
#include <vector>

namespace pc98::disk {

namespace {

// The first FAT's entries, one per cluster number (0 and 1 included).
std::vector<uint32_t> decode(const FatVolume& v, const std::vector<uint8_t>& fat) {
    std::vector<uint32_t> table(size_t{v.clusters} + 2);
    for (uint32_t c = 0; c < table.size(); ++c) {
        if (v.fat16) {
            table[c] = le16(&fat[size_t{c} * 2]);
            continue;
        }
        const uint32_t word = le16(&fat[size_t{c} * 3 / 2]);
        table[c] = c & 1 ? word >> 4 : word & 0xFFF;
    }
    return table;
}

// An entry's name as DOS compares names: ASCII letters in one case.
std::array<uint8_t, 11> folded_name(const FatEntry& e) {
    std::array<uint8_t, 11> name = e.name;
    if (const auto valid = short_name(e.dos_name())) name = *valid;
    return name;
}

}  // namespace

FatDamage fat_damage_for_change(FatVolume& v, uint32_t folder) {
    const size_t copy_bytes = size_t{v.bpb.sectors_per_fat} * v.bpb.bytes_per_sector;
    std::vector<uint8_t> first(copy_bytes), other(copy_bytes);
    if (!device_read(*v.device, v.base + v.fat_offset, first.data(), copy_bytes)) return FatDamage::unreadable;
    if (first[0] != 0xF0 && first[0] < 0xF8) return FatDamage::not_a_fat;
    bool differ = false;
    // The other copies are only compared: read past the operation's copies, they are not
    // kept (a write of the FAT writes them whole from the first).
    for (uint32_t copy = 1; copy < v.bpb.fats; ++copy) {
        if (!device_read_fresh(*v.device, v.base + v.fat_offset + copy * copy_bytes, other.data(), copy_bytes))
            return FatDamage::unreadable;
        differ = differ || other != first;
    }
    if (differ) return FatDamage::copies_differ;

    const std::vector<uint32_t> table = decode(v, first);
    const uint32_t end = v.fat16 ? 0xFFF7 : 0xFF7;   // bad-cluster mark and the end marks above it
    std::vector<bool> arrivals(table.size(), false);
    bool marked_free = false, shared = false;
    // Follows a chain as far as it is sound, marking each cluster it reaches; the walk
    // stops where it reaches a cluster reached before (a crossing or a loop).
    auto follow = [&](uint32_t c) {
        while (c >= 2 && c < table.size()) {
            if (arrivals[c]) {
                shared = true;
                return;
            }
            arrivals[c] = true;
            const uint32_t next = table[c];
            if (next == 0) marked_free = true;
            if (next == 0 || next >= end) return;
            c = next;
        }
    };
    FolderScan scan;
    std::vector<uint32_t> folders{ROOT};
    std::vector<bool> queued(table.size(), false);
    std::set<std::array<uint8_t, 11>> names;
    bool twice = false;
    while (!folders.empty()) {
        const uint32_t at = folders.back();
        folders.pop_back();
        fat_scan_folder(v, at, scan, [&](const FatEntry& e) {
            if (at == folder) twice = !names.insert(folded_name(e)).second || twice;
            if (e.first_cluster == 0) return;
            follow(e.first_cluster);
            if (e.is_folder() && e.first_cluster >= 2 && e.first_cluster < table.size() && !queued[e.first_cluster]) {
                queued[e.first_cluster] = true;
                folders.push_back(e.first_cluster);
            }
        });
    }
    v.fault = FatFault::none;   // a folder read up to its break is what every reader sees
    if (marked_free) return FatDamage::used_marked_free;
    if (shared) return FatDamage::shared;
    if (twice) return FatDamage::duplicate_name;
    return FatDamage::none;
}

}  // namespace pc98::disk
