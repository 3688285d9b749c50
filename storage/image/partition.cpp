#include "storage/image/partition.h"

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

std::optional<uint64_t> partition_boot_offset(const SectorDevice& device, const PartitionEntry& entry,
                                              uint64_t* end) {
    const Geometry& own = device.layout.geometry;
    std::vector<Geometry> tries;
    if (own.heads != 0 && own.sectors != 0) tries.push_back(own);
    tries.insert(tries.end(), COMMON_GEOMETRIES, COMMON_GEOMETRIES + COMMON_GEOMETRY_COUNT);
    const uint64_t disk_bytes = device.layout.sector_count * device.layout.sector_size;
    for (const Geometry& g : tries) {
        if (entry.head >= g.heads || entry.sector >= g.sectors) continue;
        const uint64_t lba = (uint64_t{entry.cylinder} * g.heads + entry.head) * g.sectors + entry.sector;
        const uint64_t offset = lba * device.layout.sector_size;
        uint8_t boot[64];
        if (!device_read(device, offset, boot, sizeof boot)) continue;
        const std::optional<Bpb> bpb = parse_bpb(boot);
        if (!bpb || offset + uint64_t{bpb->total_sectors} * bpb->bytes_per_sector > disk_bytes) continue;
        if (end) {
            const bool whole_cylinder = entry.end_head == 0 && entry.end_sector == 0;
            const uint64_t past = whole_cylinder
                                      ? (uint64_t{entry.end_cylinder} + 1) * g.heads * g.sectors
                                      : (uint64_t{entry.end_cylinder} * g.heads + entry.end_head) * g.sectors +
                                            entry.end_sector + 1;
            *end = past > lba ? past * device.layout.sector_size : 0;
        }
        return offset;
    }
    return std::nullopt;
}

}  // namespace pc98::disk
