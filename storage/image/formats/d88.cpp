// D88 floppy images: a 688-byte header (name, write-protect flag at 1Ah, media type 1Bh,
// disk size 1Ch, 164 track offsets from 20h, all relative to the disk's start), each
// sector behind a 16-byte header (C, H, R, N, sectors in the track at 4, density, deleted
// mark, status, data size at 0Eh). One file may hold several disks one after the other.
// With no signature, a disk is recognised by its media type, flag and first track offset.
// The track offsets may point anywhere: the header, the sectors' headers and data must
// not overlap (checked at open).
#include "storage/image/device.h"

namespace pc98::disk {

namespace {

constexpr uint32_t D88_HEADER = 0x2B0;
constexpr uint32_t D88_TRACKS = 164;

// The header of a disk at `base` looks like a D88 header.
bool looks_like_d88(const uint8_t* h) {
    const uint8_t media = h[0x1B];
    if ((h[0x1A] != 0 && h[0x1A] != 0x10) || (media & 0x0F) != 0 || media > 0x40) return false;
    const uint32_t first = le32(h + 0x20);
    return first == D88_HEADER || first == D88_HEADER - 0x10;   // some writers keep 160 tracks
}

}  // namespace

Probe probe_d88(const ImageFile& file, uint32_t disk) {
    uint8_t h[D88_HEADER];
    uint64_t base = 0;
    if (!file.read(0, h, sizeof h) || !looks_like_d88(h)) return {};
    for (uint32_t n = 1; n < disk; ++n) {
        base += le32(h + 0x1C);
        if (le32(h + 0x1C) < D88_HEADER - 0x10 || !file.read(base, h, sizeof h) || !looks_like_d88(h))
            return {std::nullopt, "D88 file holds " + std::to_string(n) + " disk(s), not " +
                                      std::to_string(disk)};
    }
    const uint32_t disk_size = le32(h + 0x1C);
    if (disk_size < D88_HEADER - 0x10)
        return {std::nullopt, "D88 header: impossible disk size " + std::to_string(disk_size)};
    if (base + disk_size > file.size)
        return {std::nullopt, "D88 image truncated: disk size " + std::to_string(disk_size) + ", " +
                                  std::to_string(file.size - base) + " bytes present"};
    const uint32_t tracks = le32(h + 0x20) == D88_HEADER ? D88_TRACKS : D88_TRACKS - 4;
    std::vector<SectorId> ids;
    std::vector<Layout::Extent> extents{{Layout::Extent::header, base, 0x20 + 4 * tracks}};
    for (uint32_t t = 0; t < tracks; ++t) {
        const uint32_t track = le32(h + 0x20 + 4 * t);
        if (track == 0) continue;
        uint64_t at = track;
        uint32_t count = 1;
        for (uint32_t i = 0; i < count; ++i) {
            uint8_t s[16];
            if (at + sizeof s > disk_size || !file.read(base + at, s, sizeof s))
                return {std::nullopt, "D88 image: track " + std::to_string(t) + " runs past the disk's end"};
            if (i == 0) count = std::min<uint32_t>(le16(s + 4), 255);
            const uint32_t size = le16(s + 0x0E);
            if (at + sizeof s + size > disk_size)
                return {std::nullopt, "D88 image: track " + std::to_string(t) + " runs past the disk's end"};
            ids.push_back({s[0], s[1], s[2], size, base + at + sizeof s});
            extents.push_back({Layout::Extent::id, base + at, sizeof s, s[0], s[1], s[2]});
            extents.push_back({Layout::Extent::data, base + at + sizeof s, size, s[0], s[1], s[2]});
            at += sizeof s + size;
        }
    }
    std::optional<Layout> layout = layout_from_ids("D88", ids, 2);
    if (!layout) return {std::nullopt, "D88 image: no sector 1 on cylinder 0, head 0"};
    layout->write_protected = h[0x1A] != 0;
    layout->extents = std::move(extents);
    return Probe{layout, {}};
}

}  // namespace pc98::disk
