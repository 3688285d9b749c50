#include "storage/image/partition.h"

#include <algorithm>
#include <map>

#include "storage/image/fat.h"

namespace pc98::disk {

namespace {

constexpr size_t PARTITION_ENTRY = 32;

PartitionEntry decode(const uint8_t* e, uint32_t number) {
    PartitionEntry p;
    p.number = number;
    p.system = e[0];
    p.type = e[1];
    p.sector = e[8];
    p.head = e[9];
    p.cylinder = le16(e + 10);
    p.end_sector = e[12];
    p.end_head = e[13];
    p.end_cylinder = le16(e + 14);
    p.name.assign(reinterpret_cast<const char*>(e + 0x10), 16);
    while (!p.name.empty() && (p.name.back() == ' ' || p.name.back() == '\0')) p.name.pop_back();
    return p;
}

bool unused(const uint8_t* e) {
    for (size_t i = 0; i < PARTITION_ENTRY; ++i)
        if (e[i] != 0) return false;
    return true;
}

}  // namespace

bool PartitionEntry::is_fat() const {
    const uint8_t fs = type & 0x7F;
    return is_dos() && (fs == 0x01 || fs == 0x11 || fs == 0x21);
}

bool holds_partition_table(const uint8_t* sector, size_t size) {
    for (size_t i = 0; i + PARTITION_ENTRY <= size; i += PARTITION_ENTRY)
        if (!unused(sector + i) && decode(sector + i, 0).is_fat()) return true;
    return false;
}

std::vector<PartitionEntry> read_partition_table(const SectorDevice& device) {
    const uint32_t size = device.layout.sector_size;
    std::vector<uint8_t> sector(size);
    std::vector<PartitionEntry> entries;
    if (!device_read(device, size, sector.data(), size)) return entries;
    for (size_t i = 0; i + PARTITION_ENTRY <= size; i += PARTITION_ENTRY)
        if (!unused(&sector[i])) entries.push_back(decode(&sector[i], static_cast<uint32_t>(i / PARTITION_ENTRY + 1)));
    return entries;
}

namespace {

// Where an entry's partition lies under a geometry, in disk sectors: its first sector and
// the one just past its last (0 when the entry ends before it starts); nullopt when the
// entry names a head or sector the geometry lacks.
struct Span {
    uint64_t first = 0, past = 0;
};

std::optional<Span> span(const PartitionEntry& e, const Geometry& g) {
    if (e.head >= g.heads || e.sector >= g.sectors) return std::nullopt;
    const uint64_t track = g.sectors, cylinder = uint64_t{g.heads} * g.sectors;
    const uint64_t first = e.cylinder * cylinder + e.head * track + e.sector;
    const bool whole_cylinder = e.end_head == 0 && e.end_sector == 0;
    const uint64_t past = whole_cylinder ? (uint64_t{e.end_cylinder} + 1) * cylinder
                                         : e.end_cylinder * cylinder + e.end_head * track + e.end_sector + 1;
    return Span{first, past > first ? past : 0};
}

// The geometries to try, in order: heads × sectors of every size, the smaller tracks ×
// heads first, so that the first geometry to fit is the least that does.
const std::vector<Geometry>& every_geometry() {
    static const std::vector<Geometry> all = [] {
        std::vector<Geometry> g;
        for (uint32_t h = 1; h <= 255; ++h)
            for (uint32_t s = 1; s <= 255; ++s) g.push_back({0, h, s});
        std::stable_sort(g.begin(), g.end(),
                         [](const Geometry& a, const Geometry& b) { return a.heads * a.sectors < b.heads * b.sectors; });
        return g;
    }();
    return all;
}

// What lies at a disk sector: the end of the FAT volume whose sound boot sector is
// there (in bytes from the disk's start), 0 for none. Each sector is read once.
class BootSectors {
public:
    explicit BootSectors(const SectorDevice& device) : device_(device) {}
    uint64_t volume_end(uint64_t sector) {
        const auto found = seen_.find(sector);
        if (found != seen_.end()) return found->second;
        const uint64_t offset = sector * device_.layout.sector_size;
        const uint64_t disk_bytes = device_.layout.sector_count * device_.layout.sector_size;
        uint64_t end = 0;
        uint8_t boot[64];
        if (offset < disk_bytes && device_read(device_, offset, boot, sizeof boot))
            if (const std::optional<Bpb> bpb = parse_bpb(boot)) {
                end = offset + uint64_t{bpb->total_sectors} * bpb->bytes_per_sector;
                if (end > disk_bytes) end = 0;
            }
        return seen_.emplace(sector, end).first->second;
    }

private:
    const SectorDevice& device_;
    std::map<uint64_t, uint64_t> seen_;
};

}  // namespace

Geometry partition_geometry(const SectorDevice& device, const std::vector<PartitionEntry>& table) {
    std::vector<const PartitionEntry*> fat;
    for (const PartitionEntry& e : table)
        if (e.is_fat()) fat.push_back(&e);
    const Geometry& own = device.layout.geometry;
    std::vector<Geometry> stated;
    if (own.heads != 0 && own.sectors != 0 && own.heads <= 255 && own.sectors <= 255) stated.push_back(own);
    // Tables whose entries end inside a cylinder name its last head and sector there.
    for (const PartitionEntry* e : fat)
        if (e->end_head != 0 || e->end_sector != 0) stated.push_back({0, e->end_head + 1, e->end_sector + 1});
    if (fat.empty()) return stated.empty() ? Geometry{} : stated.front();

    // A geometry's score: the entries that start on a sound boot sector, and of those the
    // ones whose volume ends inside their partition. The best wins, the first of equals.
    BootSectors boots(device);
    std::pair<size_t, size_t> best{0, 0};
    Geometry chosen = stated.empty() ? Geometry{} : stated.front();
    auto consider = [&](const Geometry& g) {
        std::pair<size_t, size_t> score{0, 0};
        for (const PartitionEntry* e : fat) {
            const std::optional<Span> at = span(*e, g);
            if (!at) continue;
            const uint64_t end = boots.volume_end(at->first);
            if (end == 0) continue;
            ++score.first;
            if (end <= at->past * device.layout.sector_size) ++score.second;
        }
        if (score > best) {
            best = score;
            chosen = g;
        }
        return best.second == fat.size();
    };
    for (const Geometry& g : stated)
        if (consider(g)) return chosen;
    // Entries that start and end on cylinder boundaries land alike under every geometry
    // of the same cylinder size: one of each size is enough.
    const bool on_cylinders = std::all_of(fat.begin(), fat.end(), [](const PartitionEntry* e) {
        return e->head == 0 && e->sector == 0 && e->end_head == 0 && e->end_sector == 0;
    });
    uint32_t last_size = 0;
    for (const Geometry& g : every_geometry()) {
        const uint32_t size = g.heads * g.sectors;
        if (on_cylinders && size == last_size) continue;
        last_size = size;
        if (consider(g)) break;
    }
    return chosen;
}

std::optional<uint64_t> partition_boot_offset(const SectorDevice& device, const PartitionEntry& entry,
                                              const Geometry& g, uint64_t* end) {
    if (g.heads == 0 || g.sectors == 0) return std::nullopt;
    const std::optional<Span> at = span(entry, g);
    if (!at) return std::nullopt;
    const uint64_t offset = at->first * device.layout.sector_size;
    uint8_t boot[64];
    if (!device_read(device, offset, boot, sizeof boot)) return std::nullopt;
    const std::optional<Bpb> bpb = parse_bpb(boot);
    if (!bpb || offset + uint64_t{bpb->total_sectors} * bpb->bytes_per_sector >
                    device.layout.sector_count * device.layout.sector_size)
        return std::nullopt;
    if (end) *end = at->past * device.layout.sector_size;
    return offset;
}

}  // namespace pc98::disk
