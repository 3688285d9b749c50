// Virtual98 FDD floppy images: the signature "VFD1.0", a header of C3FCh bytes holding
// the write-protect flag (16-bit, nonzero: protected) at 88h and, from DCh, an entry of
// 12 bytes for each of 26 sectors of 160 tracks: C (FFh: no sector), H, R, N, a fill
// byte, three bytes not read, and the 32-bit file offset of the sector's data. A sector whose offset is FFFFFFFFh is not stored and reads as its fill
// byte; writing it stores it at the file's end (see Layout::filled).
#include <cstring>

#include "storage/image/device.h"

namespace pc98::disk {

namespace {

constexpr uint32_t FDD_HEADER = 0xC3FC, FDD_TABLE = 0xDC, ENTRIES = 160 * 26;
// Stand-ins for the offsets of sectors not stored while the layout is built: far beyond
// any file, one per entry.
constexpr uint64_t UNSTORED = UINT64_MAX - 2 * ENTRIES;

Probe fdd_damaged(const std::string& what) { return {std::nullopt, "FDD image: " + what}; }

}  // namespace

Probe probe_fdd(const ImageFile& file) {
    uint8_t sign[6];
    if (!file.read(0, sign, sizeof sign) || std::memcmp(sign, "VFD1.0", 6) != 0) return {};
    std::vector<uint8_t> table(ENTRIES * 12);
    if (file.size < FDD_HEADER || !file.read(FDD_TABLE, table.data(), table.size())) return fdd_damaged("header truncated");
    std::vector<SectorId> ids;
    std::vector<Layout::Extent> extents{{Layout::Extent::header, 0, FDD_HEADER}};
    uint32_t heads = 1;
    for (uint32_t i = 0; i < ENTRIES; ++i) {
        const uint8_t* e = &table[i * 12];
        if (e[0] == 0xFF) continue;
        if (e[3] > 7) return fdd_damaged("impossible sector size code " + std::to_string(e[3]));
        const uint32_t size = 128u << e[3];
        const uint32_t at = le32(e + 8);
        if (at != 0xFFFFFFFF && (at < FDD_HEADER || at + uint64_t{size} > file.size))
            return fdd_damaged("sector data outside the file");
        ids.push_back({e[0], e[1], e[2], size, at == 0xFFFFFFFF ? UNSTORED + i : at});
        if (at != 0xFFFFFFFF) extents.push_back({Layout::Extent::data, at, size, e[0], e[1], e[2]});
        if (e[1] == 1) heads = 2;
    }
    std::optional<Layout> layout = layout_from_ids("FDD", ids, heads);
    if (!layout) return fdd_damaged("no sector 1 on cylinder 0, head 0");
    uint8_t flag[2];
    if (!file.read(0x88, flag, sizeof flag)) return fdd_damaged("header truncated");
    layout->write_protected = le16(flag) != 0;
    layout->extents = std::move(extents);
    for (uint64_t& at : layout->sector_offsets)
        if (at != NO_SECTOR && at >= UNSTORED) {
            const uint64_t entry = at - UNSTORED;
            layout->filled[&at - layout->sector_offsets.data()] = {table[entry * 12 + 4], FDD_TABLE + entry * 12};
            at = NO_SECTOR;
        }
    return Probe{layout, {}};
}

}  // namespace pc98::disk
