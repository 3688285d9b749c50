// HDI hard-disk and FDI floppy images: a 32-byte header (all fields 32-bit): header size
// at 08h, data size 0Ch, sector size 10h, sectors per track 14h, heads 18h, cylinders 1Ch;
// the sectors follow the header in a row. The header has no signature: it is recognised
// by a plausible header size, a valid sector size and, as the first field is unused and
// not always zero, a data size that is the geometry's bytes, those plus the header's, or
// 0 (emulators write all three and read none of them; the geometry is the truth, and the
// field is never written). A first field of zero admits other data sizes as a damaged
// image. A disk of at most two heads and 85 cylinders is a floppy.
#include "storage/image/device.h"

namespace pc98::disk {

Probe probe_hdi(const ImageFile& file) {
    uint8_t h[32];
    if (!file.read(0, h, sizeof h)) return {};
    const uint32_t header = le32(h + 0x08), data = le32(h + 0x0C), size = le32(h + 0x10);
    const Geometry g{le32(h + 0x1C), le32(h + 0x18), le32(h + 0x14)};
    if (header < sizeof h || header > 0x10000 || !valid_sector_size(size)) return {};
    const uint64_t bytes = uint64_t{g.cylinders} * g.heads * g.sectors * size;
    const bool known_size = data == bytes || data == bytes + header || data == 0;
    if (le32(h) != 0 && (!known_size || bytes == 0)) return {};
    const bool floppy = g.heads <= 2 && g.cylinders <= 85;
    const std::string name = floppy ? "FDI" : "HDI";
    if (bytes != 0 && !known_size)
        return {std::nullopt, name + " header: data size " + std::to_string(data) +
                                  " does not match the geometry (" + std::to_string(bytes) + " bytes)"};
    return linear_layout(name, file, header, size, g, floppy);
}

}  // namespace pc98::disk
