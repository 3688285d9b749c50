#include "image_writers.h"

#include <algorithm>
#include <cstring>

namespace imagewriters {

using pc98::disk::NO_SECTOR;
using pc98::disk::put_le16;
using pc98::disk::put_le32;

namespace {

uint8_t size_code(uint32_t sector_size) {
    uint8_t n = 0;
    while ((128u << n) < sector_size) ++n;
    return n;
}

uint64_t lba(Geometry g, uint32_t c, uint32_t h, uint32_t r) { return (uint64_t{c} * g.heads + h) * g.sectors + r - 1; }

void append(Bytes& to, const Bytes& disk, uint64_t sector, uint32_t size) {
    to.insert(to.end(), disk.begin() + static_cast<ptrdiff_t>(sector * size),
              disk.begin() + static_cast<ptrdiff_t>((sector + 1) * size));
}

uint64_t sectors(Geometry g) { return uint64_t{g.cylinders} * g.heads * g.sectors; }

}  // namespace

Bytes hdi_header(uint32_t sector_size, Geometry g, uint32_t header_size) {
    Bytes h(header_size, 0);
    put_le32(&h[0x04], g.heads <= 2 ? nfd_pda(sector_size, g) : 0);   // the FDI's disk type
    put_le32(&h[0x08], header_size);
    put_le32(&h[0x0C], static_cast<uint32_t>(sectors(g) * sector_size));
    put_le32(&h[0x10], sector_size);
    put_le32(&h[0x14], g.sectors);
    put_le32(&h[0x18], g.heads);
    put_le32(&h[0x1C], g.cylinders);
    return h;
}

Bytes nhd_header(uint32_t sector_size, Geometry g) {
    Bytes h(512, 0);
    std::memcpy(h.data(), "T98HDDIMAGE.R0", 15);
    put_le32(&h[0x110], 512);
    put_le32(&h[0x114], g.cylinders);
    put_le16(&h[0x118], static_cast<uint16_t>(g.heads));
    put_le16(&h[0x11A], static_cast<uint16_t>(g.sectors));
    put_le16(&h[0x11C], static_cast<uint16_t>(sector_size));
    return h;
}

Bytes thd_header(uint32_t cylinders) {
    Bytes h(256, 0);
    put_le16(&h[0], static_cast<uint16_t>(cylinders));
    return h;
}

Bytes dip_header() {
    // The bytes the writers of the format put first (type, 8 sectors, 77 cylinders...),
    // then a comment; readers go by the file's size.
    Bytes h(256, 0);
    const uint8_t start[] = {0x01, 0x08, 0x00, 0x13, 0x41, 0x00, 0x01, 0x00};
    std::memcpy(h.data(), start, sizeof start);
    std::memcpy(&h[0x10], "ZKTEST DIP", 10);
    return h;
}

Bytes vhd_header(uint32_t sector_size, Geometry g) {
    Bytes h(0xDC, 0);
    std::memcpy(h.data(), "VHD1.00", 8);
    std::memcpy(&h[8], "zkedit test disk", 16);
    const uint32_t total = g.cylinders * g.heads * g.sectors;
    put_le16(&h[0x8C], static_cast<uint16_t>(uint64_t{total} * sector_size >> 20));
    put_le16(&h[0x8E], static_cast<uint16_t>(sector_size));
    h[0x90] = static_cast<uint8_t>(g.sectors);
    h[0x91] = static_cast<uint8_t>(g.heads);
    put_le16(&h[0x92], static_cast<uint16_t>(g.cylinders));
    put_le32(&h[0x94], total);
    return h;
}

Bytes slh_header(uint32_t sector_size, Geometry g) {
    Bytes h(512, 0);
    std::memcpy(h.data(), "HDIM", 4);
    const uint64_t bytes = sectors(g) * sector_size;
    put_le32(&h[4], static_cast<uint32_t>(bytes));
    put_le32(&h[8], static_cast<uint32_t>(bytes >> 32));
    put_le32(&h[0x0C], sector_size);
    put_le32(&h[0x10], g.cylinders);
    put_le32(&h[0x14], g.heads);
    put_le32(&h[0x18], g.sectors);
    return h;
}

std::vector<uint32_t> stored_order(uint32_t count) {
    std::vector<uint32_t> r;
    for (uint32_t i = 1; i <= count; i += 2) r.push_back(i);
    for (uint32_t i = 2; i <= count; i += 2) r.push_back(i);
    return r;
}

uint8_t nfd_pda(uint32_t sector_size, Geometry g) {
    const uint32_t track = sector_size * g.sectors;
    if (track >= 18 * 512) return 0x30;
    if (track >= 15 * 512) return 0x90;
    return 0x10;
}

uint8_t d88_media(uint32_t sector_size, Geometry g) { return nfd_pda(sector_size, g) == 0x10 ? 0x10 : 0x20; }

Image d88(const Bytes& disk, uint32_t sector_size, Geometry g, bool write_protected) {
    Image im{Bytes(0x2B0, 0), std::vector<uint64_t>(sectors(g), NO_SECTOR)};
    std::memcpy(im.bytes.data(), "ZKTEST", 6);
    im.bytes[0x1A] = write_protected ? 0x10 : 0;
    im.bytes[0x1B] = d88_media(sector_size, g);
    for (uint32_t c = 0; c < g.cylinders; ++c)
        for (uint32_t hd = 0; hd < g.heads; ++hd) {
            put_le32(&im.bytes[0x20 + 4 * (c * g.heads + hd)], static_cast<uint32_t>(im.bytes.size()));
            for (const uint32_t r : stored_order(g.sectors)) {
                Bytes s(16, 0);
                s[0] = static_cast<uint8_t>(c);
                s[1] = static_cast<uint8_t>(hd);
                s[2] = static_cast<uint8_t>(r);
                s[3] = size_code(sector_size);
                put_le16(&s[4], static_cast<uint16_t>(g.sectors));
                put_le16(&s[0x0E], static_cast<uint16_t>(sector_size));
                im.bytes.insert(im.bytes.end(), s.begin(), s.end());
                const uint64_t n = lba(g, c, hd, r);
                im.sector_offsets[n] = im.bytes.size();
                append(im.bytes, disk, n, sector_size);
            }
        }
    put_le32(&im.bytes[0x1C], static_cast<uint32_t>(im.bytes.size()));
    return im;
}

Image nfd0(const Bytes& disk, uint32_t sector_size, Geometry g) {
    constexpr uint32_t TRACKS = 163, PER_TRACK = 26, HEADER = 0x120 + TRACKS * PER_TRACK * 16 + 0x10;
    Image im{Bytes(HEADER, 0), std::vector<uint64_t>(sectors(g), NO_SECTOR)};
    std::memcpy(im.bytes.data(), "T98FDDIMAGE.R0", 15);
    put_le32(&im.bytes[0x110], HEADER);
    im.bytes[0x115] = static_cast<uint8_t>(g.heads);
    for (size_t i = 0; i < TRACKS * PER_TRACK; ++i) im.bytes[0x120 + i * 16] = 0xFF;
    for (uint32_t c = 0; c < g.cylinders; ++c)
        for (uint32_t hd = 0; hd < g.heads; ++hd) {
            uint32_t slot = 0;
            for (const uint32_t r : stored_order(g.sectors)) {
                uint8_t* s = &im.bytes[0x120 + ((c * g.heads + hd) * PER_TRACK + slot++) * 16];
                s[0] = static_cast<uint8_t>(c);
                s[1] = static_cast<uint8_t>(hd);
                s[2] = static_cast<uint8_t>(r);
                s[3] = size_code(sector_size);
                s[4] = 1;   // MFM
                s[10] = nfd_pda(sector_size, g);
            }
        }
    // The data follow in table order.
    for (size_t i = 0; i < TRACKS * PER_TRACK; ++i) {
        const uint8_t* s = &im.bytes[0x120 + i * 16];
        if (s[0] == 0xFF) continue;
        const uint64_t n = lba(g, s[0], s[1], s[2]);
        im.sector_offsets[n] = im.bytes.size();
        append(im.bytes, disk, n, sector_size);
    }
    return im;
}

Image nfd1(const Bytes& disk, uint32_t sector_size, Geometry g, bool extras) {
    constexpr uint32_t FIXED = 0x3C0;
    constexpr uint32_t SPECIAL = 300;
    const uint32_t tracks = g.cylinders * g.heads;
    const uint32_t specials = extras ? 1 : 0;
    const uint32_t header = FIXED + tracks * 16 * (1 + g.sectors) + specials * 16;
    Image im{Bytes(header, 0), std::vector<uint64_t>(sectors(g), NO_SECTOR)};
    std::memcpy(im.bytes.data(), "T98FDDIMAGE.R1", 15);
    put_le32(&im.bytes[0x110], header);
    im.bytes[0x115] = static_cast<uint8_t>(g.heads);
    // The tables, track after track.
    uint32_t at = FIXED;
    for (uint32_t t = 0; t < tracks; ++t) {
        const uint32_t c = t / g.heads, hd = t % g.heads;
        const uint32_t track_specials = t == 0 ? specials : 0;
        put_le32(&im.bytes[0x120 + 4 * t], at);
        put_le16(&im.bytes[at], static_cast<uint16_t>(g.sectors));
        put_le16(&im.bytes[at + 2], static_cast<uint16_t>(track_specials));
        at += 16;
        const std::vector<uint32_t> order = stored_order(g.sectors);
        for (size_t i = 0; i < order.size(); ++i, at += 16) {
            uint8_t* s = &im.bytes[at];
            s[0] = static_cast<uint8_t>(c);
            s[1] = static_cast<uint8_t>(hd);
            s[2] = static_cast<uint8_t>(order[i]);
            s[3] = size_code(sector_size);
            s[4] = 1;   // MFM
            s[10] = extras && t == 0 && i == 0 ? 1 : 0;   // retry copies
            s[11] = nfd_pda(sector_size, g);
        }
        for (uint32_t i = 0; i < track_specials; ++i, at += 16) {
            uint8_t* s = &im.bytes[at];
            s[0] = 0x46;   // the read command
            s[1] = static_cast<uint8_t>(c), s[2] = static_cast<uint8_t>(hd), s[3] = 0xF5, s[4] = 2;
            s[9] = 1;   // one retry copy
            put_le32(&s[10], SPECIAL);
            s[14] = nfd_pda(sector_size, g);
        }
    }
    // The data of every track in table order: each sector with its retry copies, then
    // the special records' data with theirs.
    for (uint32_t t = 0; t < tracks; ++t) {
        const uint32_t c = t / g.heads, hd = t % g.heads;
        const std::vector<uint32_t> order = stored_order(g.sectors);
        for (size_t i = 0; i < order.size(); ++i) {
            const uint64_t n = lba(g, c, hd, order[i]);
            im.sector_offsets[n] = im.bytes.size();
            const int copies = extras && t == 0 && i == 0 ? 2 : 1;
            for (int copy = 0; copy < copies; ++copy) append(im.bytes, disk, n, sector_size);
        }
        if (t == 0 && specials != 0)
            for (uint32_t copy = 0; copy < 2; ++copy) im.bytes.insert(im.bytes.end(), SPECIAL, 0xE5);
    }
    return im;
}

Image fdd(const Bytes& disk, uint32_t sector_size, Geometry g) {
    constexpr uint32_t HEADER = 0xC3FC, TABLE = 0xDC, PER_TRACK = 26;
    Image im{Bytes(HEADER, 0), std::vector<uint64_t>(sectors(g), NO_SECTOR)};
    std::memcpy(im.bytes.data(), "VFD1.00", 8);
    std::memcpy(&im.bytes[8], "ZKTEST FDD", 10);
    for (uint32_t i = 0; i < 160 * PER_TRACK; ++i) std::memset(&im.bytes[TABLE + i * 12], 0xFF, 12);
    for (uint32_t c = 0; c < g.cylinders; ++c)
        for (uint32_t hd = 0; hd < g.heads; ++hd) {
            uint32_t slot = 0;
            for (const uint32_t r : stored_order(g.sectors)) {
                uint8_t* e = &im.bytes[TABLE + ((c * g.heads + hd) * PER_TRACK + slot++) * 12];
                const uint64_t n = lba(g, c, hd, r);
                const uint8_t* data = &disk[n * sector_size];
                const bool one_value = std::all_of(data, data + sector_size, [&](uint8_t b) { return b == data[0]; });
                e[0] = static_cast<uint8_t>(c);
                e[1] = static_cast<uint8_t>(hd);
                e[2] = static_cast<uint8_t>(r);
                e[3] = size_code(sector_size);
                e[5] = e[6] = e[7] = 0;
                if (one_value && data[0] != 0xFF) {
                    e[4] = data[0];
                    put_le32(&e[8], 0xFFFFFFFF);
                    continue;
                }
                e[4] = 0xFF;
                put_le32(&e[8], static_cast<uint32_t>(im.bytes.size()));
                im.sector_offsets[n] = im.bytes.size();
                append(im.bytes, disk, n, sector_size);
            }
        }
    return im;
}

uint8_t dcp_type(uint32_t sector_size, Geometry g) {
    struct Type {
        uint8_t type;
        uint32_t cylinders, sectors, size;
    };
    static constexpr Type TYPES[] = {{1, 77, 8, 1024}, {2, 80, 15, 512}, {3, 80, 18, 512}, {4, 80, 8, 512}, {5, 80, 9, 512},
                                           {8, 80, 9, 1024}};
    for (const Type& t : TYPES)
        if (g.heads == 2 && g.cylinders == t.cylinders && g.sectors == t.sectors && sector_size == t.size) return t.type;
    return 0;
}

Image dcp(const Bytes& disk, uint32_t sector_size, Geometry g, const std::vector<bool>& stored) {
    const uint32_t tracks = g.cylinders * g.heads;
    Image im{Bytes(0xA2, 0), std::vector<uint64_t>(sectors(g), NO_SECTOR)};
    im.bytes[0] = dcp_type(sector_size, g);
    bool all = true;
    for (uint32_t t = 0; t < tracks; ++t) {
        const bool present = stored.empty() || stored[t];
        all = all && present;
        im.bytes[1 + t] = present ? 1 : 0;
        if (!present) continue;
        for (uint32_t s = 0; s < g.sectors; ++s) {
            const uint64_t n = uint64_t{t} * g.sectors + s;
            im.sector_offsets[n] = im.bytes.size();
            append(im.bytes, disk, n, sector_size);
        }
    }
    im.bytes[0xA1] = all ? 1 : 0;
    return im;
}

Bytes partition_entry(const PartitionEntry& p) {
    Bytes e(32, 0);
    e[0] = p.system;
    e[1] = p.type;
    e[8] = p.sector;
    e[9] = p.head;
    pc98::disk::put_le16(&e[10], p.cylinder);
    e[12] = p.end_sector;
    e[13] = p.end_head;
    pc98::disk::put_le16(&e[14], p.end_cylinder);
    std::memset(&e[16], ' ', 16);
    std::memcpy(&e[16], p.name.data(), std::min<size_t>(p.name.size(), 16));
    return e;
}

Bytes boot_loader(uint32_t sector_size) {
    Bytes s(sector_size, 0);
    s[0] = 0xCB;   // a far return: the loader boots nothing
    std::memcpy(&s[4], "IPL1", 4);
    s[510] = 0x55;
    s[511] = 0xAA;
    return s;
}

}  // namespace imagewriters
