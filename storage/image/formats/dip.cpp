// DIP floppy images: a 256-byte header, then a 2HD disk of 77 × 2 × 8 sectors of 1024
// bytes in a row. The header's fields are not read (MAME's reader goes by the size
// alone): a file is taken for one by its size, after the formats with a header that
// says what they are.
#include "storage/image/device.h"

namespace pc98::disk {

Probe probe_dip(const ImageFile& file) {
    constexpr uint32_t HEADER = 256;
    constexpr Geometry DISK{77, 2, 8};
    if (file.size != HEADER + uint64_t{DISK.cylinders} * DISK.heads * DISK.sectors * 1024) return {};
    return linear_layout("DIP", file, HEADER, 1024, DISK, true);
}

}  // namespace pc98::disk
