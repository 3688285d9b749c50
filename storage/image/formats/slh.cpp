// SLH hard-disk images: a 512-byte header, the signature "HDIM", the disk's size in
// bytes (64-bit at 4), then sector size, cylinders, heads and sectors per track (32-bit
// each, from 0Ch); the sectors from byte 512 in a row.
#include <cstring>

#include "storage/image/device.h"

namespace pc98::disk {

Probe probe_slh(const ImageFile& file) {
    constexpr uint32_t HEADER = 512;
    uint8_t h[28];
    if (!file.read(0, h, 4) || std::memcmp(h, "HDIM", 4) != 0) return {};
    if (!file.read(0, h, sizeof h) || file.size < HEADER) return {std::nullopt, "SLH header truncated"};
    const uint64_t bytes = le32(h + 4) | uint64_t{le32(h + 8)} << 32;
    const uint32_t size = le32(h + 0x0C);
    const Geometry g{le32(h + 0x10), le32(h + 0x14), le32(h + 0x18)};
    if (!valid_sector_size(size))
        return {std::nullopt, "SLH header: impossible sector size " + std::to_string(size)};
    Probe probe = linear_layout("SLH", file, HEADER, size, g, false);
    if (probe.layout && probe.layout->sector_count * size != bytes)
        return {std::nullopt, "SLH header: size " + std::to_string(bytes) + " does not match the geometry (" +
                                  std::to_string(probe.layout->sector_count * size) + " bytes)"};
    return probe;
}

}  // namespace pc98::disk
