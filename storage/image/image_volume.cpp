#include "storage/image/image_volume.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "storage/host_path.h"
#include "storage/image/fat_check.h"
#include "storage/image/operation.h"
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
    std::string damaged;                                   // the first folder that could not be read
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
        if (!read && search.damaged.empty()) search.damaged = path_of(index);
        std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(first), pending.end());
    }
    return search;
}

ImageOpening failure(std::string error, bool usage = false) { return {nullptr, std::move(error), usage}; }

ImageStepHook& step_hook() {
    static ImageStepHook hook;
    return hook;
}

void step(const std::string& name, const std::string& file) {
    if (step_hook()) step_hook()(name, file);
}

}  // namespace

void set_image_step_hook(ImageStepHook hook) { step_hook() = std::move(hook); }

// A failed write or flush of the image: its disk full, or any other failure.
VolumeError ImageVolume::host_cause() const {
    const int error = disk_->device.error;
    return is_no_space(error) ? VolumeError::no_space : VolumeError::io;
}

VolumeError ImageVolume::cause() const {
    switch (disk_->fat.fault) {
    case FatFault::none: return VolumeError::none;
    case FatFault::damaged: return VolumeError::damaged_file;
    case FatFault::full:
    case FatFault::bad_name: return VolumeError::full;
    case FatFault::read_only:
        return disk_->device.layout.write_protected ? VolumeError::write_protected : VolumeError::read_only;
    case FatFault::changed: return VolumeError::changed;
    case FatFault::io: break;
    }
    return host_cause();
}

ImageVolume::ImageVolume(std::shared_ptr<ImageDisk> disk, std::string folder, uint32_t cluster)
    : disk_(std::move(disk)), folder_(std::move(folder)), cluster_(cluster) {}

// The disk and the partition are named when they are not the first (the first DOS
// partition), so that the same folder on two of them is two places (two histories); the
// first's origin is the one it always had.
std::string ImageVolume::origin(const std::string& folder) const {
    std::string which;
    if (disk_->disk > 1) which = "disk " + std::to_string(disk_->disk);
    if (disk_->partition != disk_->first_dos)
        which += (which.empty() ? "" : ", ") + std::string("partition ") + std::to_string(disk_->partition);
    return disk_->path + "::" + dos_path(folder_, folder) + (which.empty() ? "" : " (" + which + ")");
}

// A folder that cannot be searched is a damaged folder, whatever its chain broke on.
VolumeError ImageVolume::search_fault(VolumeError missing) const {
    switch (disk_->fat.fault) {
    case FatFault::none: return missing;
    case FatFault::io: return VolumeError::io;
    default: return VolumeError::damaged_folder;
    }
}

std::optional<uint32_t> ImageVolume::cluster_of(const std::string& folder) const {
    fault_ = VolumeError::none;
    const auto cluster = fat_folder(disk_->fat, folder, cluster_);
    if (!cluster) return fail(search_fault(VolumeError::not_found), std::nullopt);
    return cluster;
}

// No such entry leaves the fault none, as find() promises.
std::optional<FatEntry> ImageVolume::entry(const std::string& folder, const std::string& name) const {
    const auto cluster = cluster_of(folder);
    if (!cluster) return std::nullopt;
    auto found = fat_find(disk_->fat, *cluster, name);
    if (!found) return fail(search_fault(VolumeError::none), std::nullopt);
    return found;
}

bool ImageVolume::list(const std::string& folder, std::vector<VolumeEntry>& entries) const {
    const DeviceOperation operation(disk_->device);
    const auto cluster = cluster_of(folder);
    if (!cluster) return false;
    const auto found = fat_list(disk_->fat, *cluster);
    if (!found) return fail(search_fault(VolumeError::damaged_folder), false);
    entries.clear();
    for (const FatEntry& e : *found)
        entries.push_back({e.dos_name(), e.is_folder(), (e.attributes & ATTR_READ_ONLY) != 0, e.size});
    return true;
}

std::optional<VolumeEntry> ImageVolume::find(const std::string& folder, const std::string& name,
                                             bool want_folder) const {
    const DeviceOperation operation(disk_->device);
    const auto e = entry(folder, name);
    if (!e || e->is_folder() != want_folder) return std::nullopt;
    return VolumeEntry{e->dos_name(), e->is_folder(), (e->attributes & ATTR_READ_ONLY) != 0, e->size};
}

bool ImageVolume::read_file(const std::string& folder, const std::string& name, std::vector<uint8_t>& bytes) const {
    const DeviceOperation operation(disk_->device);
    const auto e = entry(folder, name);
    if (!e) return fail(fault_ == VolumeError::none ? VolumeError::not_found : fault_, false);
    if (e->is_folder()) return fail(VolumeError::not_found, false);
    // The size is the entry's word, which may be anything: the cap comes before memory.
    if (e->size > MAX_FILE_BYTES) return fail(VolumeError::too_large, false);
    std::vector<uint8_t> read(e->size);
    if (e->size > 0 && fat_read(disk_->fat, *e, 0, read.data(), e->size) != static_cast<int32_t>(e->size))
        return fail(cause() == VolumeError::none ? VolumeError::io : cause(), false);
    bytes = std::move(read);
    step("read", e->dos_name());
    return true;
}

bool ImageVolume::takes_new_files(const std::string& folder) const {
    if (!disk_->device.writable)
        return fail(disk_->device.layout.write_protected ? VolumeError::write_protected : VolumeError::read_only,
                    false);
    const DeviceOperation operation(disk_->device);
    return cluster_of(folder).has_value();
}

// A change is refused, with nothing written, on a file system whose damage it could
// make worse (fat_check.h); other damage is left for a disk checker.
bool ImageVolume::safe_to_change(const std::string& folder) const {
    if (!disk_->device.writable)
        return fail(disk_->device.layout.write_protected ? VolumeError::write_protected : VolumeError::read_only,
                    false);
    const auto cluster = cluster_of(folder);
    if (!cluster) return false;
    const FatDamage damage = fat_damage_for_change(disk_->fat, *cluster);
    if (damage == FatDamage::unreadable) return fail(VolumeError::io, false);
    if (damage != FatDamage::none) return fail(VolumeError::damaged_volume, false);
    return true;
}

bool ImageVolume::replace_file(const std::string& folder, const std::string& name,
                               const std::vector<uint8_t>& bytes, FileFaults& faults, const OldBytesKept& kept) {
    in_place_ = false;
    step("change", name);
    const DeviceOperation operation(disk_->device);
    auto e = entry(folder, name);
    if (!e) return fail(fault_ == VolumeError::none ? VolumeError::not_found : fault_, false);
    if (e->is_folder()) return fail(VolumeError::not_found, false);
    if (bytes.size() > MAX_FILE_BYTES) return fail(VolumeError::too_large, false);
    if (!safe_to_change(folder)) return false;
    if (faults.fails(FileStep::write)) return fail(VolumeError::io, false);
    const DosStamp stamp = dos_stamp_now();
    const uint32_t n = static_cast<uint32_t>(bytes.size());
    const FatReplace replaced = fat_replace(disk_->fat, *e, bytes.data(), n, stamp);
    if (replaced == FatReplace::failed) return fail(cause(), false);
    // The new contents and the entry are on the disk; the old chain's freeing may wait
    // for the next flush (a crash before it loses those clusters, nothing else).
    if (replaced == FatReplace::replaced) return faults.fails(FileStep::flush) ? fail(VolumeError::io, false)
                                                                              : fail(VolumeError::none, true);
    // No room beside the old bytes: over them, only when they are kept elsewhere.
    if (!kept || !kept()) return fail(VolumeError::full, false);
    in_place_ = true;
    if ((n > 0 && fat_write(disk_->fat, *e, 0, bytes.data(), n, stamp) != static_cast<int32_t>(n)) ||
        (n < e->size && !fat_truncate(disk_->fat, *e, n, stamp)) ||
        (n == 0 && e->size == 0 && !fat_store_entry(disk_->fat, *e, stamp)))
        return fail(cause(), false);
    if (faults.fails(FileStep::flush) || !device_flush(disk_->device)) return fail(host_cause(), false);
    return fail(VolumeError::none, true);
}

bool ImageVolume::create_file(const std::string& folder, const std::string& name,
                              const std::vector<uint8_t>& bytes, FileFaults& faults) {
    step("change", name);
    const DeviceOperation operation(disk_->device);
    const auto cluster = cluster_of(folder);
    if (!cluster) return false;
    if (bytes.size() > MAX_FILE_BYTES) return fail(VolumeError::too_large, false);
    if (!safe_to_change(folder)) return false;
    if (faults.fails(FileStep::write)) return fail(VolumeError::io, false);
    auto e = fat_create(disk_->fat, *cluster, name);
    if (!e) return fail(cause(), false);
    const DosStamp stamp = dos_stamp_now();
    const uint32_t n = static_cast<uint32_t>(bytes.size());
    const bool written = n > 0 ? fat_write(disk_->fat, *e, 0, bytes.data(), n, stamp) == static_cast<int32_t>(n)
                               : fat_store_entry(disk_->fat, *e, stamp);
    if (!written) {
        disk_->fat.reserved_entries.erase(e->entry_offset);
        return fail(cause(), false);
    }
    if (faults.fails(FileStep::flush) || !device_flush(disk_->device)) return fail(host_cause(), false);
    return fail(VolumeError::none, true);
}

ImageOpening open_image_volume(const std::string& path, const ImageChoice& choice,
                               const std::function<bool(const std::string&)>& is_slot_file) {
    std::string error;
    std::optional<SectorDevice> device = open_image(path, choice.disk == 0 ? 1 : choice.disk, error);
    if (!device) return failure(error);
    auto disk = std::make_shared<ImageDisk>();
    std::error_code ec;
    disk->path = utf8_path(std::filesystem::weakly_canonical(std::filesystem::absolute(fs_path(path), ec), ec));
    if (ec) disk->path = utf8_path(std::filesystem::absolute(fs_path(path), ec).lexically_normal());
    disk->device = std::move(*device);
    disk->disk = choice.disk == 0 ? 1 : choice.disk;
    // The opening is one operation: the table, the boot sectors, the FATs and folders its
    // searches go through are read once; it ends before the volume is handed out.
    std::optional<DeviceOperation> operation;
    operation.emplace(disk->device);

    // The file systems to choose from: the floppy's, or those of the DOS partitions.
    struct Candidate {
        uint32_t partition;
        FatVolume fat;
        SlotSearch search;
    };
    std::vector<Candidate> candidates;
    auto mount = [&](uint32_t partition, uint64_t offset, uint64_t end) -> bool {
        auto fat = fat_mount(disk->device, offset, error, end);
        if (!fat) return false;
        Candidate c{partition, std::move(*fat), {}};
        c.search = slot_folders(c.fat, is_slot_file);
        candidates.push_back(std::move(c));
        return true;
    };
    if (disk->device.layout.floppy) {
        if (choice.partition > 1) return failure("a floppy image has no partitions", true);
        if (!mount(0, 0, UINT64_MAX)) return failure(error);
    } else {
        const std::vector<PartitionEntry> table = read_partition_table(disk->device);
        const Geometry geometry = partition_geometry(disk->device, table);
        std::string known;
        for (const PartitionEntry& p : table) {
            known += (known.empty() ? "" : ", ") + std::to_string(p.number) + (p.is_fat() ? " DOS" : " other");
            if (disk->first_dos == 0 && p.is_fat()) disk->first_dos = p.number;
            if (choice.partition != 0 && p.number != choice.partition) continue;
            if (choice.partition != 0 && !p.is_fat())
                return failure("partition " + std::to_string(p.number) + " is not a DOS FAT partition", true);
            if (!p.is_fat()) continue;
            uint64_t end = 0;
            const auto offset = partition_boot_offset(disk->device, p, geometry, &end);
            if (!offset) {
                if (choice.partition != 0)
                    return failure("partition " + std::to_string(p.number) + " holds no FAT file system");
                continue;
            }
            // A file system out of its partition's bounds would be written over the next
            // partition: such an image is damaged.
            if (end == 0)
                return failure("partition " + std::to_string(p.number) +
                               ": its table entry ends before it starts (a damaged partition table)");
            if (!mount(p.number, *offset, end)) {
                if (choice.partition != 0 || error == PAST_PARTITION_END)
                    return failure("partition " + std::to_string(p.number) + ": " + error);
            }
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
    for (const auto& [p, c] : search.found) opening.slot_folders.push_back(text::sjis_to_utf8(p));
    if (search.too_deep)
        opening.note = "folders more than " + std::to_string(MAX_SEARCH_DEPTH) +
                       " levels deep were not searched for slot files";
    std::string folder = "\\";
    uint32_t cluster = ROOT;
    auto damaged = [](const std::string& dos_folder) {
        return "the folder " + dos_folder + " in the image is damaged (its cluster chain loops or is broken)";
    };
    if (choice.folder) {
        // The command line's UTF-8; a name that is no UTF-8 is taken as the bytes given.
        const std::string asked = text::utf8_to_sjis_exact(*choice.folder).value_or(*choice.folder);
        std::string stored;
        const auto found = fat_folder(disk->fat, asked, ROOT, &stored);
        if (!found && disk->fat.fault != FatFault::none) {
            opening.error = disk->fat.fault == FatFault::io ? "the image cannot be read" : damaged(*choice.folder);
            return opening;
        }
        if (!found) {
            opening.error = "no folder " + text::quote(*choice.folder) + " in the image";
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
        } else if (search.found.empty() && !search.damaged.empty()) {
            // The slot files may well be in the folder that cannot be read.
            opening.error = damaged(text::sjis_to_utf8(search.damaged));
            return opening;
        }
    }
    // The folder is searched by every operation: one whose chain loops or breaks is damaged.
    if (cluster != ROOT && !fat_list(disk->fat, cluster)) {
        opening.error = damaged(choice.folder ? *choice.folder : text::sjis_to_utf8(folder));
        return opening;
    }
    operation.reset();
    step("mount", "");
    opening.volume = std::make_shared<ImageVolume>(disk, folder, cluster);
    return opening;
}

}  // namespace pc98::disk
