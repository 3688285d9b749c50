// DCP and DCU floppy images: a 162-byte header (the disk type, then one byte per track,
// cylinder × 2 + head, 1 when the track is stored, then at A1h 1 when all tracks are),
// the stored tracks following in order, each its sectors in a row. Types: 01h 2HD of
// 77 × 8 × 1024, 02h 2HC of 80 × 15 × 512, 03h 2HQ (1.44 MB) of 80 × 18 × 512, 04h and 05h
// 2DD of 80 × 8 and 80 × 9 × 512, 08h 2HD of 80 × 9 × 1024. With no signature, a file is taken for one when its
// header is such bytes and its size fits the stored tracks; a file holding every track
// under a track map that says otherwise (such writers exist) is read as a whole disk.
#include <algorithm>

#include "storage/image/device.h"

namespace pc98::disk {

namespace {

constexpr uint32_t DCP_HEADER = 0xA2, MAP = 160;

struct Type {
    uint8_t type;
    Geometry geometry;
    uint32_t sector_size;
};

constexpr Type TYPES[] = {
    {0x01, {77, 2, 8}, 1024}, {0x02, {80, 2, 15}, 512}, {0x03, {80, 2, 18}, 512},
    {0x04, {80, 2, 8}, 512},  {0x05, {80, 2, 9}, 512},  {0x08, {80, 2, 9}, 1024},
};

}  // namespace

Probe probe_dcp(const ImageFile& file) {
    uint8_t h[DCP_HEADER];
    if (!file.read(0, h, sizeof h)) return {};
    const Type* type = std::find_if(std::begin(TYPES), std::end(TYPES), [&](const Type& t) { return t.type == h[0]; });
    if (type == std::end(TYPES) || std::any_of(h + 1, h + DCP_HEADER, [](uint8_t b) { return b > 1; })) return {};
    const Geometry g = type->geometry;
    const uint32_t tracks = g.cylinders * g.heads;
    if (std::any_of(h + 1 + tracks, h + 1 + MAP, [](uint8_t b) { return b != 0; })) return {};
    const uint64_t track_bytes = uint64_t{g.sectors} * type->sector_size;
    const uint32_t mapped = static_cast<uint32_t>(std::count(h + 1, h + 1 + tracks, 1));
    const bool whole = file.size == DCP_HEADER + tracks * track_bytes;
    if (!whole && file.size != DCP_HEADER + mapped * track_bytes) return {};

    Layout layout;
    layout.format = "DCP";
    layout.floppy = true;
    layout.sector_size = type->sector_size;
    layout.geometry = g;
    layout.sector_count = uint64_t{tracks} * g.sectors;
    if (whole) {
        layout.data_offset = DCP_HEADER;
        return Probe{layout, {}};
    }
    layout.sector_offsets.assign(layout.sector_count, NO_SECTOR);
    layout.extents.push_back({Layout::Extent::header, 0, DCP_HEADER});
    uint64_t at = DCP_HEADER;
    for (uint32_t t = 0; t < tracks; ++t) {
        if (h[1 + t] == 0) continue;
        for (uint32_t s = 0; s < g.sectors; ++s) {
            layout.sector_offsets[uint64_t{t} * g.sectors + s] = at + s * type->sector_size;
            layout.extents.push_back({Layout::Extent::data, at + s * type->sector_size, type->sector_size,
                                      t / g.heads, t % g.heads, s + 1});
        }
        at += track_bytes;
    }
    return Probe{layout, {}};
}

}  // namespace pc98::disk
