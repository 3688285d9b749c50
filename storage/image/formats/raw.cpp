// Raw images without a header: floppies by their size (the 2HD disks of 77×2×8 and
// 77×2×9 sectors of 1024 bytes; 1.44 MB, 1.2 MB and the 2DD 640 KB and 720 KB disks of
// 512-byte sectors, 80 cylinders of 18, 15, 8 and 9 sectors); bare FAT volumes of any size
// (a partition's image, mkfs.fat -C), whose boot sector holds a sound parameter block and
// whose volume the file holds whole (one cut short is a damaged image), seen in the
// volume's own sector size; hard disks when their sector 1 holds a PC-98 partition table
// (sectors of 512 bytes tried first, then 256). A raw hard disk has no geometry of its
// own; the partition code finds it from what the disk holds.
#include "storage/image/device.h"
#include "storage/image/fat.h"
#include "storage/image/partition.h"

namespace pc98::disk {

Geometry raw_floppy_geometry(uint64_t size, uint32_t& sector_size) {
    struct Known {
        uint64_t size;
        Geometry geometry;
        uint32_t sector_size;
    };
    static constexpr Known KNOWN[] = {
        {1261568, {77, 2, 8}, 1024},
        {1419264, {77, 2, 9}, 1024},
        {1474560, {80, 2, 18}, 512},
        {1228800, {80, 2, 15}, 512},
        {655360, {80, 2, 8}, 512},
        {737280, {80, 2, 9}, 512},
    };
    for (const Known& k : KNOWN)
        if (k.size == size) {
            sector_size = k.sector_size;
            return k.geometry;
        }
    return {};
}

Probe probe_raw(const ImageFile& file) {
    Layout layout;
    layout.format = "raw";
    layout.geometry = raw_floppy_geometry(file.size, layout.sector_size);
    if (layout.geometry.sectors != 0) {
        layout.floppy = true;
        layout.sector_count = file.size / layout.sector_size;
        return Probe{layout, {}};
    }
    // A bare volume before a partition table: a disk's sector 0 is its boot loader, never
    // a parameter block, while a volume's sector 1 (its FAT) may by chance read as a table.
    uint8_t boot[64];
    if (file.read(0, boot, sizeof boot)) {
        const std::optional<Bpb> bpb = parse_bpb(boot);
        const uint64_t volume = bpb ? uint64_t{bpb->total_sectors} * bpb->bytes_per_sector : 0;
        if (bpb && volume > file.size)
            return {std::nullopt, "FAT volume truncated: " + std::to_string(volume) + " bytes expected, " +
                                      std::to_string(file.size) + " present"};
        if (bpb) {
            layout.floppy = true;
            layout.sector_size = bpb->bytes_per_sector;
            layout.sector_count = file.size / bpb->bytes_per_sector;
            const uint32_t per_track = le16(boot + 0x18), heads = le16(boot + 0x1A);
            if (per_track != 0 && heads != 0 && per_track <= 255 && heads <= 255)
                layout.geometry = {static_cast<uint32_t>(bpb->total_sectors / (per_track * heads)), heads, per_track};
            return Probe{layout, {}};
        }
    }
    for (const uint32_t size : {512u, 256u}) {
        std::vector<uint8_t> sector(size);
        if (file.read(size, sector.data(), size) && holds_partition_table(sector.data(), size)) {
            layout.sector_size = size;
            layout.sector_count = file.size / size;
            return Probe{layout, {}};
        }
    }
    return {};
}

}  // namespace pc98::disk
