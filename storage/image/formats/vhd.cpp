// Virtual98 HDD images (.hdd, the SCSI disks of the NP2 family): a 220-byte header, the
// signature "VHD1.00\0", a 128-byte comment, 4 unused bytes, the size in MB (16-bit at
// 8Ch), sector size (16-bit, 8Eh), sectors per track (8-bit, 90h), heads (8-bit, 91h),
// cylinders (16-bit, 92h) and the total of sectors (32-bit, 94h), which is the count the
// disk has; the sectors from 0DCh in a row. A new file holds its header only and grows
// as the disk is written.
#include <cstring>

#include "storage/image/device.h"

namespace pc98::disk {

Probe probe_vhd(const ImageFile& file) {
    constexpr uint32_t HEADER = 0xDC;
    uint8_t h[HEADER];
    if (!file.read(0, h, 8) || std::memcmp(h, "VHD1.00", 8) != 0) return {};
    if (!file.read(0, h, sizeof h)) return {std::nullopt, "VHD header truncated"};
    const uint32_t size = le16(h + 0x8E), total = le32(h + 0x94);
    const Geometry g{le16(h + 0x92), h[0x91], h[0x90]};
    if (!valid_sector_size(size))
        return {std::nullopt, "VHD header: impossible sector size " + std::to_string(size)};
    if (total == 0) return {std::nullopt, "VHD header: no sectors"};
    Probe probe = linear_layout("VHD", file, HEADER, size, g, false, true);
    if (probe.layout) probe.layout->sector_count = total;
    return probe;
}

}  // namespace pc98::disk
