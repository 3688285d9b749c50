// NHD hard-disk images: the signature "T98HDDIMAGE.R0", header size (32-bit) at 110h,
// cylinders (32-bit) 114h, heads (16-bit) 118h, sectors per track 11Ah, sector size 11Ch;
// the sectors follow the header in a row.
#include <cstring>

#include "storage/image/device.h"

namespace pc98::disk {

Probe probe_nhd(const ImageFile& file) {
    uint8_t h[0x120];
    if (!file.read(0, h, 16) || std::memcmp(h, "T98HDDIMAGE.R0", 15) != 0) return {};
    if (!file.read(0, h, sizeof h)) return {std::nullopt, "NHD header truncated"};
    const uint32_t header = le32(h + 0x110), size = le16(h + 0x11C);
    const Geometry g{le32(h + 0x114), le16(h + 0x118), le16(h + 0x11A)};
    if (header < sizeof h || header > 0x10000)
        return {std::nullopt, "NHD header: impossible header size " + std::to_string(header)};
    if (!valid_sector_size(size))
        return {std::nullopt, "NHD header: impossible sector size " + std::to_string(size)};
    return linear_layout("NHD", file, header, size, g, false);
}

}  // namespace pc98::disk
