#include "storage/image/image_volume.h"

#include <algorithm>
#include <filesystem>

#include "storage/image/partition.h"
#include "text/sjis.h"
#include "text/quote.h"

namespace pc98::disk {

namespace {

// A volume folder ("GAMES/ZK", "" the root) under the DOS path `base` ("\\SAVES").
std::string dos_path(const std::string& base, const std::string& folder) {
    std::string path = base == "\\" ? "" : base;
    if (!folder.empty()) path += "\\" + folder;
    for (char& c : path) c = c == '/' ? '\\' : c;
    return path.empty() ? "\\" : path;
}

// The folders of a volume that hold a slot file, as DOS paths, in the order stored (depth
// first). Walked without recursion, each folder keeping only its own name and its
// parent's place, so that neither the stack nor the paths grow with the depth; each
// cluster read once, so that shared or looping chains end, and each folder cluster
// queued once, so that what is kept is bounded by the volume's clusters.
struct SlotSearch {
    std::vector<std::pair<std::string, uint32_t>> found;   // DOS path, first cluster
    bool too_deep = false;                                 // folders below the depth left out
};

SlotSearch slot_folders(FatVolume& fat, const std::function<bool(const std::string&)>& is_slot_file) {
    struct Folder {
        uint32_t cluster, parent, depth;
        std::string name;
    };
    SlotSearch search;
    std::vector<Folder> folders{{ROOT, 0, 0, ""}};
    std::vector<uint32_t> pending{0};   // indexes into folders, the next at the back
    std::vector<bool> queued(size_t{fat.clusters} + 2, false);
    FolderScan scan;
    auto path_of = [&](uint32_t index) {
        std::vector<const std::string*> names;
        for (; index != 0; index = folders[index].parent) names.push_back(&folders[index].name);
        std::string path;
        for (auto it = names.rbegin(); it != names.rend(); ++it) path += "\\" + **it;
        return path.empty() ? std::string("\\") : path;
    };
    while (!pending.empty()) {
        const uint32_t index = pending.back();
        pending.pop_back();
        const uint32_t cluster = folders[index].cluster, depth = folders[index].depth;
        const size_t first = pending.size();
        bool slots = false;
        // A folder that cannot be read to its end is no place for slots (its own listing
        // would fail); the folders seen in it are still searched.
        const bool read = fat_scan_folder(fat, cluster, scan, [&](const FatEntry& e) {
            if (!e.is_folder()) {
                slots = slots || is_slot_file(e.dos_name());
                return;
            }
            const uint32_t c = e.first_cluster;
            if (c < 2 || c >= queued.size() || queued[c]) return;
            if (depth >= MAX_SEARCH_DEPTH) {
                search.too_deep = true;
                return;
            }
            queued[c] = true;
            folders.push_back({c, index, depth + 1, e.dos_name()});
            pending.push_back(static_cast<uint32_t>(folders.size() - 1));
        });
        if (slots && read) search.found.emplace_back(path_of(index), cluster);
        std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(first), pending.end());
    }
    return search;
}

ImageOpening failure(std::string error, bool usage = false) { return {nullptr, std::move(error), usage}; }

}  // namespace

ImageVolume::ImageVolume(std::shared_ptr<ImageDisk> disk, std::string folder, uint32_t cluster)
    : disk_(std::move(disk)), folder_(std::move(folder)), cluster_(cluster) {}

std::string ImageVolume::origin(const std::string& folder) const {
    return disk_->path + "::" + dos_path(folder_, folder);
}

std::optional<uint32_t> ImageVolume::cluster_of(const std::string& folder) const {
    return fat_folder(disk_->fat, folder, cluster_);
}

std::optional<FatEntry> ImageVolume::entry(const std::string& folder, const std::string& name) const {
    const auto cluster = cluster_of(folder);
    if (!cluster) return std::nullopt;
    return fat_find(disk_->fat, *cluster, name);
}

bool ImageVolume::list(const std::string& folder, std::vector<VolumeEntry>& entries) const {
    const auto cluster = cluster_of(folder);
    if (!cluster) return false;
    const auto found = fat_list(disk_->fat, *cluster);
    if (!found) return false;
    entries.clear();
    for (const FatEntry& e : *found)
        entries.push_back({e.dos_name(), e.is_folder(), (e.attributes & ATTR_READ_ONLY) != 0, e.size});
    return true;
}

std::optional<VolumeEntry> ImageVolume::find(const std::string& folder, const std::string& name,
                                             bool want_folder) const {
    const auto e = entry(folder, name);
    if (!e || e->is_folder() != want_folder) return std::nullopt;
    return VolumeEntry{e->dos_name(), e->is_folder(), (e->attributes & ATTR_READ_ONLY) != 0, e->size};
}

bool ImageVolume::read_file(const std::string& folder, const std::string& name, std::vector<uint8_t>& bytes) const {
    const auto e = entry(folder, name);
    if (!e || e->is_folder()) return false;
    bytes.resize(e->size);
    return fat_read(disk_->fat, *e, 0, bytes.data(), e->size) == static_cast<int32_t>(e->size);
}

bool ImageVolume::takes_new_files(const std::string& folder) const {
    return disk_->device.writable && cluster_of(folder).has_value();
}

bool ImageVolume::replace_file(const std::string& folder, const std::string& name,
                               const std::vector<uint8_t>& bytes, FileFaults& faults) {
    auto e = entry(folder, name);
    if (!e || e->is_folder() || bytes.size() > UINT32_MAX || faults.fails(FileStep::write)) return false;
    const DosStamp stamp = dos_stamp_now();
    const uint32_t n = static_cast<uint32_t>(bytes.size());
    if (n > 0 && fat_write(disk_->fat, *e, 0, bytes.data(), n, stamp) != static_cast<int32_t>(n)) return false;
    if (n < e->size && !fat_truncate(disk_->fat, *e, n, stamp)) return false;
    if (n == 0 && e->size == 0 && !fat_store_entry(disk_->fat, *e, stamp)) return false;
    return !faults.fails(FileStep::flush) && device_flush(disk_->device);
}

bool ImageVolume::create_file(const std::string& folder, const std::string& name,
                              const std::vector<uint8_t>& bytes, FileFaults& faults) {
    const auto cluster = cluster_of(folder);
    if (!cluster || bytes.size() > UINT32_MAX || faults.fails(FileStep::write)) return false;
    auto e = fat_create(disk_->fat, *cluster, name);
    if (!e) return false;
    const DosStamp stamp = dos_stamp_now();
    const uint32_t n = static_cast<uint32_t>(bytes.size());
    const bool written = n > 0 ? fat_write(disk_->fat, *e, 0, bytes.data(), n, stamp) == static_cast<int32_t>(n)
                               : fat_store_entry(disk_->fat, *e, stamp);
    if (!written) {
        disk_->fat.reserved_entries.erase(e->entry_offset);
        return false;
    }
    return !faults.fails(FileStep::flush) && device_flush(disk_->device);
}

ImageOpening open_image_volume(const std::string& path, const ImageChoice& choice,
                               const std::function<bool(const std::string&)>& is_slot_file) {
    std::string error;
    std::optional<SectorDevice> device = open_image(path, choice.disk == 0 ? 1 : choice.disk, error);
    if (!device) return failure(error);
    auto disk = std::make_shared<ImageDisk>();
    std::error_code ec;
    disk->path = std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec).string();
    if (ec) disk->path = std::filesystem::absolute(path, ec).lexically_normal().string();
    disk->device = std::move(*device);

    // The file systems to choose from: the floppy's, or those of the DOS partitions.
    struct Candidate {
        uint32_t partition;
        FatVolume fat;
        SlotSearch search;
    };
    std::vector<Candidate> candidates;
    auto mount = [&](uint32_t partition, uint64_t offset) -> bool {
        auto fat = fat_mount(disk->device, offset, error);
        if (!fat) return false;
        Candidate c{partition, std::move(*fat), {}};
        c.search = slot_folders(c.fat, is_slot_file);
        candidates.push_back(std::move(c));
        return true;
    };
    if (disk->device.layout.floppy) {
        if (choice.partition > 1) return failure("a floppy image has no partitions", true);
        if (!mount(0, 0)) return failure(error);
    } else {
        const std::vector<PartitionEntry> table = read_partition_table(disk->device);
        std::string known;
        for (const PartitionEntry& p : table) {
            known += (known.empty() ? "" : ", ") + std::to_string(p.number) + (p.is_fat() ? " DOS" : " other");
            if (choice.partition != 0 && p.number != choice.partition) continue;
            if (choice.partition != 0 && !p.is_fat())
                return failure("partition " + std::to_string(p.number) + " is not a DOS FAT partition", true);
            if (!p.is_fat()) continue;
            const auto offset = partition_boot_offset(disk->device, p);
            if (!offset) {
                if (choice.partition != 0)
                    return failure("partition " + std::to_string(p.number) + " holds no FAT file system");
                continue;
            }
            if (!mount(p.number, *offset) && choice.partition != 0)
                return failure("partition " + std::to_string(p.number) + ": " + error);
        }
        if (candidates.empty()) {
            if (choice.partition != 0)
                return failure("no partition " + std::to_string(choice.partition) + " (partitions: " +
                                   (known.empty() ? "none" : known) + ")",
                               true);
            return failure(table.empty() ? "no PC-98 partition table" : "no DOS partition with a FAT file system");
        }
    }
    Candidate* chosen = &candidates.front();
    if (choice.partition == 0)
        for (Candidate& c : candidates)
            if (!c.search.found.empty()) {
                chosen = &c;
                break;
            }
    disk->partition = chosen->partition;
    disk->fat = std::move(chosen->fat);
    disk->fat.device = &disk->device;

    const SlotSearch& search = chosen->search;
    ImageOpening opening;
    for (const auto& [p, c] : search.found) opening.slot_folders.push_back(sjis_to_utf8(p));
    if (search.too_deep)
        opening.note = "folders more than " + std::to_string(MAX_SEARCH_DEPTH) +
                       " levels deep were not searched for slot files";
    std::string folder = "\\";
    uint32_t cluster = ROOT;
    if (choice.folder) {
        // The command line's UTF-8; a name that is no UTF-8 is taken as the bytes given.
        const std::string asked = utf8_to_sjis_exact(*choice.folder).value_or(*choice.folder);
        std::string stored;
        const auto found = fat_folder(disk->fat, asked, ROOT, &stored);
        if (!found) {
            opening.error = "no folder " + host::quote(*choice.folder) + " in the image";
            opening.usage = true;
            return opening;
        }
        folder = stored.empty() ? "\\" : stored;
        cluster = *found;
    } else {
        opening.folder_chosen = true;
        if (!search.found.empty() && search.found.front().first != "\\") {
            if (search.found.size() > 1) {
                std::string list;
                for (const std::string& p : opening.slot_folders) list += (list.empty() ? "" : ", ") + p;
                opening.error = "slot files in several folders (" + list + "); name one as IMAGE::FOLDER";
                opening.usage = true;
                return opening;
            }
            std::tie(folder, cluster) = search.found.front();
        }
    }
    opening.volume = std::make_shared<ImageVolume>(disk, folder, cluster);
    return opening;
}

}  // namespace pc98::disk
