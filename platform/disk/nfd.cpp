// NFD floppy images, revisions 0 and 1: the signature "T98FDDIMAGE.R0" or ".R1", header
// size (32-bit) at 110h, write-protect flag 114h, heads 115h, then sector ID tables of 16
// bytes per sector (C, H, R, N, ...). Revision 0 has one table of 163 tracks × 26 sectors
// from 120h (C of FFh: no sector) and the sectors' data from the header's end in table
// order. Revision 1 has 164 track offsets from 120h; a track starts with its sector count
// (16-bit) and its count of diagnostic records (16-bit at 2), then the IDs of its sectors
// (the retry count at byte 10), the diagnostic IDs, and the data of each sector followed
// by its retries.
#include <cstring>

#include "platform/disk/device.h"

namespace pc98::disk {

namespace {

constexpr uint32_t TABLE = 0x120;

Probe damaged(const std::string& what) { return {std::nullopt, "NFD image: " + what}; }

Probe revision0(const ImageFile& file, uint32_t header, uint32_t heads) {
    constexpr uint32_t TRACKS = 163, PER_TRACK = 26;
    if (header < TABLE + TRACKS * PER_TRACK * 16) return damaged("header too short for its ID table");
    std::vector<uint8_t> table(TRACKS * PER_TRACK * 16);
    if (!file.read(TABLE, table.data(), table.size())) return damaged("truncated ID table");
    std::vector<SectorId> ids;
    uint64_t at = header;
    for (size_t i = 0; i < TRACKS * PER_TRACK; ++i) {
        const uint8_t* s = &table[i * 16];
        if (s[0] == 0xFF) continue;
        if (s[3] > 7) return damaged("impossible sector size code " + std::to_string(s[3]));
        const uint32_t size = 128u << s[3];
        if (at + size > file.size) return damaged("truncated sector data");
        ids.push_back({s[0], s[1], s[2], size, at});
        at += size;
    }
    std::optional<Layout> layout = layout_from_ids("NFD", ids, heads);
    if (!layout) return damaged("no sector 1 on cylinder 0, head 0");
    return Probe{layout, {}};
}

Probe revision1(const ImageFile& file, uint32_t header, uint32_t heads) {
    constexpr uint32_t TRACKS = 164;
    uint8_t offsets[TRACKS * 4];
    if (header < TABLE + sizeof offsets || !file.read(TABLE, offsets, sizeof offsets))
        return damaged("header too short for its track table");
    std::vector<SectorId> ids;
    for (uint32_t t = 0; t < TRACKS; ++t) {
        const uint64_t track = le32(offsets + 4 * t);
        if (track == 0) continue;
        uint8_t head[16];
        if (!file.read(track, head, sizeof head)) return damaged("track " + std::to_string(t) + " truncated");
        const uint32_t count = le16(head), diagnostics = le16(head + 2);
        std::vector<uint8_t> table(count * 16);
        if (!file.read(track + 16, table.data(), table.size()))
            return damaged("track " + std::to_string(t) + " truncated");
        uint64_t at = track + 16 + uint64_t{count + diagnostics} * 16;
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t* s = &table[i * 16];
            if (s[3] > 7) return damaged("impossible sector size code " + std::to_string(s[3]));
            const uint32_t size = 128u << s[3];
            if (at + uint64_t{size} * (1 + s[10]) > file.size)
                return damaged("track " + std::to_string(t) + " truncated");
            ids.push_back({s[0], s[1], s[2], size, at});
            at += uint64_t{size} * (1 + s[10]);
        }
    }
    std::optional<Layout> layout = layout_from_ids("NFD", ids, heads);
    if (!layout) return damaged("no sector 1 on cylinder 0, head 0");
    return Probe{layout, {}};
}

}  // namespace

Probe probe_nfd(const ImageFile& file) {
    uint8_t h[TABLE];
    if (!file.read(0, h, 16) || std::memcmp(h, "T98FDDIMAGE.R", 13) != 0 || h[14] != 0) return {};
    if (h[13] != '0' && h[13] != '1') return damaged(std::string("unknown revision R") + char(h[13]));
    if (!file.read(0, h, sizeof h)) return damaged("header truncated");
    const uint32_t header = le32(h + 0x110), heads = h[0x115];
    if (header > file.size) return damaged("header size " + std::to_string(header) + " beyond the file's end");
    if (heads == 0 || heads > 2) return damaged("impossible head count " + std::to_string(heads));
    Probe probe = h[13] == '0' ? revision0(file, header, heads) : revision1(file, header, heads);
    if (probe.layout) probe.layout->write_protected = h[0x114] != 0;
    return probe;
}

}  // namespace pc98::disk
