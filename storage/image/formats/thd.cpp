// THD hard-disk images: a 256-byte header holding only the number of cylinders (16-bit at
// 0); 8 heads, 33 sectors of 256 bytes per track, the sectors from byte 256 in a row.
// Emulators create the file as its header and a boot loader and let it grow as the disk
// is written, so a file may end anywhere after its header. With no signature, a file is
// taken for one when its size fits the cylinder count exactly, or when it is shorter, the
// rest of its header is zero and its size is no raw floppy's.
#include <algorithm>

#include "storage/image/device.h"

namespace pc98::disk {

Probe probe_thd(const ImageFile& file) {
    constexpr uint32_t HEADER = 256, SIZE = 256;
    constexpr Geometry TRACKS{0, 8, 33};
    uint8_t h[HEADER];
    if (!file.read(0, h, sizeof h)) return {};
    const Geometry g{le16(h), TRACKS.heads, TRACKS.sectors};
    const uint64_t bytes = uint64_t{g.cylinders} * g.heads * g.sectors * SIZE;
    if (g.cylinders == 0 || HEADER + bytes < file.size) return {};
    if (HEADER + bytes > file.size) {
        uint32_t raw_size;
        const bool zero_rest = std::all_of(h + 2, h + HEADER, [](uint8_t b) { return b == 0; });
        if (!zero_rest || raw_floppy_geometry(file.size, raw_size).sectors != 0) return {};
    }
    return linear_layout("THD", file, HEADER, SIZE, g, false, true);
}

}  // namespace pc98::disk
