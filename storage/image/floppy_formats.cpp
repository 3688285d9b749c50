// The floppy formats DOS knows without a parameter block. Early DOS versions wrote boot
// sectors with none; DOS then takes the format from the media byte, the first byte of the
// FAT (after the one reserved sector), and the drive's fixed geometry. Each format here
// is told by that byte, the FAT's next two bytes FFh, the disk's size and its sector
// size, and read with the parameter block DOS assumes for it.
#include "storage/image/fat.h"

namespace pc98::disk {

std::optional<Bpb> fixed_floppy_bpb(const SectorDevice& device) {
    struct Fixed {
        uint8_t media;
        uint64_t bytes;
        Bpb bpb;   // sector size, per cluster, reserved, FATs, root entries, sectors, per FAT
    };
    static constexpr Fixed FIXED[] = {
        {0xFE, 1261568, {1024, 1, 1, 2, 192, 1232, 2}},   // 2HD, 77 × 2 × 8 × 1024
        {0xFB, 655360, {512, 2, 1, 2, 112, 1280, 2}},     // 2DD 640 KB, 80 × 2 × 8 × 512
        {0xF9, 737280, {512, 2, 1, 2, 112, 1440, 3}},     // 2DD 720 KB, 80 × 2 × 9 × 512
        {0xF9, 1228800, {512, 1, 1, 2, 224, 2400, 7}},    // 2HC 1.2 MB, 80 × 2 × 15 × 512
        {0xF0, 1474560, {512, 1, 1, 2, 224, 2880, 9}},    // 1.44 MB, 80 × 2 × 18 × 512
    };
    const Layout& layout = device.layout;
    if (!layout.floppy) return std::nullopt;
    for (const Fixed& f : FIXED) {
        if (layout.sector_count * layout.sector_size != f.bytes || layout.sector_size != f.bpb.bytes_per_sector)
            continue;
        uint8_t fat[3];
        if (device_read(device, f.bpb.bytes_per_sector, fat, sizeof fat) && fat[0] == f.media && fat[1] == 0xFF &&
            fat[2] == 0xFF)
            return f.bpb;
    }
    return std::nullopt;
}

}  // namespace pc98::disk
