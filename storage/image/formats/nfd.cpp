// NFD floppy images, revisions 0 and 1: the signature "T98FDDIMAGE.R0" or ".R1", header
// size (32-bit) at 110h, write-protect flag 114h, heads 115h, then sector ID tables of 16
// bytes per sector (C, H, R, N, ...). Revision 0 has one table of 163 tracks × 26 sectors
// from 120h (C of FFh: no sector) and the sectors' data from the header's end in table
// order. Revision 1 has 164 track offsets from 120h pointing to tables inside the header:
// a track's table starts with its sector count (16-bit) and its count of special
// (diagnostic) records (16-bit at 2), then the IDs of its sectors (the retry count at
// byte 10), then the special records (retry count at 9, data size 32-bit at 0Ah). The
// data of all tracks follow the header in track order, each sector's data followed by
// its retry copies, then the special records' data likewise.
#include <algorithm>
#include <cstring>

#include "storage/image/device.h"

namespace pc98::disk {

namespace {

constexpr uint32_t NFD_TABLE = 0x120;

Probe nfd_damaged(const std::string& what) { return {std::nullopt, "NFD image: " + what}; }

Probe revision0(const ImageFile& file, uint32_t header, uint32_t heads) {
    constexpr uint32_t TRACKS = 163, PER_TRACK = 26;
    if (header < NFD_TABLE + TRACKS * PER_TRACK * 16) return nfd_damaged("header too short for its ID table");
    std::vector<uint8_t> table(TRACKS * PER_TRACK * 16);
    if (!file.read(NFD_TABLE, table.data(), table.size())) return nfd_damaged("truncated ID table");
    std::vector<SectorId> ids;
    std::vector<Layout::Extent> extents{{Layout::Extent::header, 0, header}};
    uint64_t at = header;
    for (size_t i = 0; i < TRACKS * PER_TRACK; ++i) {
        const uint8_t* s = &table[i * 16];
        if (s[0] == 0xFF) continue;
        if (s[3] > 7) return nfd_damaged("impossible sector size code " + std::to_string(s[3]));
        const uint32_t size = 128u << s[3];
        if (at + size > file.size) return nfd_damaged("truncated sector data");
        ids.push_back({s[0], s[1], s[2], size, at});
        extents.push_back({Layout::Extent::data, at, size, s[0], s[1], s[2]});
        at += size;
    }
    std::optional<Layout> layout = layout_from_ids("NFD", ids, heads);
    if (!layout) return nfd_damaged("no sector 1 on cylinder 0, head 0");
    layout->extents = std::move(extents);
    return Probe{layout, {}};
}

// A track's table as the header holds it.
struct TrackTable {
    uint32_t track;
    uint64_t at;                // of its 16-byte head in the file
    uint32_t sectors, specials;
};

Probe revision1(const ImageFile& file, uint32_t header, uint32_t heads) {
    constexpr uint32_t TRACKS = 164, FIXED = 0x3C0;
    if (header < FIXED) return nfd_damaged("header too short for its track table");
    uint8_t offsets[TRACKS * 4];
    if (!file.read(NFD_TABLE, offsets, sizeof offsets)) return nfd_damaged("header truncated");
    // Every table lies in the header after its fixed part, and no two overlap: the tables
    // read below never add up to more than the header.
    std::vector<TrackTable> tables;
    for (uint32_t t = 0; t < TRACKS; ++t) {
        const uint64_t at = le32(offsets + 4 * t);
        if (at == 0) continue;
        uint8_t head[16];
        if (at < FIXED || at + sizeof head > header || !file.read(at, head, sizeof head))
            return nfd_damaged("track " + std::to_string(t) + "'s table lies outside the header");
        const uint32_t sectors = le16(head), specials = le16(head + 2);
        if (at + 16 + uint64_t{sectors + specials} * 16 > header)
            return nfd_damaged("track " + std::to_string(t) + "'s table runs past the header's end");
        tables.push_back({t, at, sectors, specials});
    }
    std::vector<TrackTable> by_place = tables;
    std::stable_sort(by_place.begin(), by_place.end(),
                     [](const TrackTable& a, const TrackTable& b) { return a.at < b.at; });
    for (size_t i = 1; i < by_place.size(); ++i) {
        const TrackTable& before = by_place[i - 1];
        if (before.at + 16 + uint64_t{before.sectors + before.specials} * 16 > by_place[i].at)
            return nfd_damaged("the tables of tracks " + std::to_string(before.track) + " and " +
                           std::to_string(by_place[i].track) + " overlap");
    }
    // The data of the tracks follow the header in track order: each sector with its
    // retry copies, then each special record's data with theirs.
    std::vector<SectorId> ids;
    std::vector<uint32_t> retries;
    std::vector<Layout::Extent> extents{{Layout::Extent::header, 0, header}};
    uint64_t data = header;
    const auto past_end = [&](uint32_t t) { return nfd_damaged("track " + std::to_string(t) + "'s data run past the file's end"); };
    for (const TrackTable& track : tables) {
        std::vector<uint8_t> table(uint64_t{track.sectors + track.specials} * 16);
        if (!file.read(track.at + 16, table.data(), table.size())) return nfd_damaged("header truncated");
        for (uint32_t i = 0; i < track.sectors; ++i) {
            const uint8_t* s = &table[i * 16];
            if (s[3] > 7) return nfd_damaged("impossible sector size code " + std::to_string(s[3]));
            const uint64_t bytes = (uint64_t{128} << s[3]) * (1 + uint64_t{s[10]});
            if (bytes > file.size - data) return past_end(track.track);
            ids.push_back({s[0], s[1], s[2], 128u << s[3], data});
            extents.push_back({Layout::Extent::data, data, bytes, s[0], s[1], s[2]});
            retries.push_back(s[10]);
            data += bytes;
        }
        for (uint32_t i = 0; i < track.specials; ++i) {
            const uint8_t* s = &table[(track.sectors + i) * 16];
            const uint64_t bytes = uint64_t{le32(s + 10)} * (1 + uint64_t{s[9]});
            if (bytes > file.size - data) return past_end(track.track);
            extents.push_back({Layout::Extent::special, data, bytes, track.track});
            data += bytes;
        }
    }
    std::optional<Layout> layout = layout_from_ids("NFD", ids, heads);
    if (!layout) return nfd_damaged("no sector 1 on cylinder 0, head 0");
    // The retry copies of the sectors the layout kept (each ID's data has its own offset).
    std::map<uint64_t, uint32_t> retried;
    for (size_t i = 0; i < ids.size(); ++i)
        if (retries[i] != 0) retried[ids[i].offset] = retries[i];
    if (!retried.empty())
        for (uint64_t n = 0; n < layout->sector_count; ++n)
            if (const auto it = retried.find(layout->sector_offsets[n]); it != retried.end())
                layout->retry_copies[n] = it->second;
    layout->extents = std::move(extents);
    return Probe{layout, {}};
}

}  // namespace

Probe probe_nfd(const ImageFile& file) {
    uint8_t h[NFD_TABLE];
    if (!file.read(0, h, 16) || std::memcmp(h, "T98FDDIMAGE.R", 13) != 0 || h[14] != 0) return {};
    if (h[13] != '0' && h[13] != '1') return nfd_damaged(std::string("unknown revision R") + char(h[13]));
    if (!file.read(0, h, sizeof h)) return nfd_damaged("header truncated");
    const uint32_t header = le32(h + 0x110), heads = h[0x115];
    if (header > file.size) return nfd_damaged("header size " + std::to_string(header) + " beyond the file's end");
    if (heads == 0 || heads > 2) return nfd_damaged("impossible head count " + std::to_string(heads));
    Probe probe = h[13] == '0' ? revision0(file, header, heads) : revision1(file, header, heads);
    if (probe.layout) probe.layout->write_protected = h[0x114] != 0;
    return probe;
}

}  // namespace pc98::disk
