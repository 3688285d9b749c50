// Disk images with damaged headers, partition tables, FAT tables and folders. The
// harness builds a small valid image itself (a FAT12 file system with a folder and two
// slot files, as a hard disk with a partition table in HDI, NHD, raw, Virtual98 HDD (cut
// after its last data, as the files grow) or SLH form, or as a floppy in D88 or NFD form) and then changes bytes of it as the input says. The image
// is opened as the editor opens a place, every file and folder is listed and read, each
// slot file is rewritten and a backup created. Afterwards:
// - nothing crashed and no sanitizer spoke;
// - the file has its size (a growing format's may be longer), and every byte that
//   changed or was added belongs to a sector of the disk inside the file system that was
//   opened (no write to a header, a sector ID, another partition or past the disk's end).
//
// Input: byte 0 picks the form (its value modulo 7: HDI, NHD, raw, D88, NFD, VHD, SLH), byte 1 the disk asked for (D88 with
// two disks: low bit); then groups of three bytes: a 16-bit offset (little-endian) into
// the image and the byte to put there.
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/disk/image_volume.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using namespace pc98::disk;

constexpr uint32_t SECTOR = 512;
constexpr Geometry HARD{4, 2, 8};     // 64 sectors; the partition at cylinder 1
constexpr Geometry FLOPPY{3, 2, 8};   // 48 sectors, the file system from sector 0
constexpr uint32_t FS_SECTORS = 48;

// FAT12 of 48 sectors of 512 bytes: boot sector, two FATs of one sector, one root
// sector (16 entries), 44 clusters of one sector. \GAMES (cluster 2) holds SAVE0.ZKN
// (clusters 3-7) and SAVE1.ZKN (8-12).
Bytes file_system() {
    Bytes fs(FS_SECTORS * SECTOR, 0);
    uint8_t* b = fs.data();
    b[0] = 0xEB, b[1] = 0x3C, b[2] = 0x90;
    std::memcpy(b + 3, "ZKFUZZ  ", 8);
    put_le16(b + 0x0B, SECTOR);
    b[0x0D] = 1;
    put_le16(b + 0x0E, 1);
    b[0x10] = 2;
    put_le16(b + 0x11, 16);
    put_le16(b + 0x13, FS_SECTORS);
    b[0x15] = 0xF8;
    put_le16(b + 0x16, 1);
    auto set = [&](uint32_t c, uint32_t v) {
        for (uint32_t copy = 0; copy < 2; ++copy) {
            uint8_t* fat = b + (1 + copy) * SECTOR;
            uint8_t* p = fat + c * 3 / 2;
            uint16_t w = static_cast<uint16_t>(p[0] | p[1] << 8);
            w = c & 1 ? static_cast<uint16_t>((w & 0x000F) | v << 4) : static_cast<uint16_t>((w & 0xF000) | v);
            p[0] = static_cast<uint8_t>(w), p[1] = static_cast<uint8_t>(w >> 8);
        }
    };
    set(0, 0xFF8), set(1, 0xFFF), set(2, 0xFFF);
    for (uint32_t c = 3; c < 13; ++c) set(c, c == 7 || c == 12 ? 0xFFF : c + 1);
    auto entry = [&](uint8_t* e, const char* name, uint8_t attr, uint16_t cluster, uint32_t size) {
        std::memcpy(e, name, 11);
        e[0x0B] = attr;
        put_le16(e + 0x1A, cluster);
        put_le32(e + 0x1C, size);
    };
    entry(b + 3 * SECTOR, "GAMES      ", ATTR_FOLDER, 2, 0);
    uint8_t* games = b + 4 * SECTOR;
    entry(games, ".          ", ATTR_FOLDER, 2, 0);
    entry(games + 32, "..         ", ATTR_FOLDER, 0, 0);
    entry(games + 64, "SAVE0   ZKN", ATTR_ARCHIVE, 3, 2326);
    entry(games + 96, "SAVE1   ZKN", ATTR_ARCHIVE, 8, 2326);
    for (uint32_t i = 5 * SECTOR; i < 15 * SECTOR; ++i) b[i] = static_cast<uint8_t>(i * 7);
    return fs;
}

Bytes hard_disk() {
    Bytes disk(HARD.cylinders * HARD.heads * HARD.sectors * SECTOR, 0);
    uint8_t* table = disk.data() + SECTOR;
    table[0] = 0xA0, table[1] = 0x81;
    put_le16(table + 10, 1);   // cylinder 1
    put_le16(table + 14, 3);
    const Bytes fs = file_system();
    std::copy(fs.begin(), fs.end(), disk.begin() + HARD.heads * HARD.sectors * SECTOR);
    return disk;
}

// Where each disk sector lies in the image file; filled by the wrappers.
struct Image {
    Bytes bytes;
    std::vector<uint64_t> sector_at;
};

Image linear(const Bytes& header, const Bytes& disk) {
    Image im{header, {}};
    for (size_t s = 0; s < disk.size() / SECTOR; ++s) im.sector_at.push_back(header.size() + s * SECTOR);
    im.bytes.insert(im.bytes.end(), disk.begin(), disk.end());
    return im;
}

Image hdi(const Bytes& disk) {
    Bytes h(256, 0);
    put_le32(&h[8], 256);
    put_le32(&h[0x0C], static_cast<uint32_t>(disk.size()));
    put_le32(&h[0x10], SECTOR);
    put_le32(&h[0x14], HARD.sectors);
    put_le32(&h[0x18], HARD.heads);
    put_le32(&h[0x1C], HARD.cylinders);
    return linear(h, disk);
}

Image nhd(const Bytes& disk) {
    Bytes h(512, 0);
    std::memcpy(h.data(), "T98HDDIMAGE.R0", 15);
    put_le32(&h[0x110], 512);
    put_le32(&h[0x114], HARD.cylinders);
    put_le16(&h[0x118], static_cast<uint16_t>(HARD.heads));
    put_le16(&h[0x11A], static_cast<uint16_t>(HARD.sectors));
    put_le16(&h[0x11C], SECTOR);
    return linear(h, disk);
}

// A Virtual98 HDD file as its emulators leave it: nothing stored past the last data.
Image vhd(const Bytes& disk) {
    Bytes h(0xDC, 0);
    std::memcpy(h.data(), "VHD1.00", 8);
    put_le16(&h[0x8E], SECTOR);
    h[0x90] = HARD.sectors, h[0x91] = HARD.heads;
    put_le16(&h[0x92], HARD.cylinders);
    put_le32(&h[0x94], static_cast<uint32_t>(disk.size() / SECTOR));
    Image im = linear(h, disk);
    while (im.bytes.size() > h.size() && im.bytes.back() == 0) im.bytes.pop_back();
    return im;
}

Image slh(const Bytes& disk) {
    Bytes h(512, 0);
    std::memcpy(h.data(), "HDIM", 4);
    put_le32(&h[4], static_cast<uint32_t>(disk.size()));
    put_le32(&h[0x0C], SECTOR);
    put_le32(&h[0x10], HARD.cylinders);
    put_le32(&h[0x14], HARD.heads);
    put_le32(&h[0x18], HARD.sectors);
    return linear(h, disk);
}

// D88 with one or two disks, sectors stored in reverse order in each track.
Image d88(const Bytes& disk, int disks) {
    Image im;
    for (int d = 0; d < disks; ++d) {
        const size_t base = im.bytes.size();
        Bytes h(0x2B0, 0);
        h[0x1B] = 0x20;
        im.bytes.insert(im.bytes.end(), h.begin(), h.end());
        std::vector<uint64_t> at(FS_SECTORS);
        for (uint32_t t = 0; t < FLOPPY.cylinders * FLOPPY.heads; ++t) {
            put_le32(&im.bytes[base + 0x20 + 4 * t], static_cast<uint32_t>(im.bytes.size() - base));
            for (uint32_t r = FLOPPY.sectors; r >= 1; --r) {
                Bytes s(16, 0);
                s[0] = static_cast<uint8_t>(t / 2), s[1] = static_cast<uint8_t>(t % 2), s[2] = static_cast<uint8_t>(r);
                s[3] = 2;
                put_le16(&s[4], static_cast<uint16_t>(FLOPPY.sectors));
                put_le16(&s[0x0E], SECTOR);
                im.bytes.insert(im.bytes.end(), s.begin(), s.end());
                const uint32_t n = t * FLOPPY.sectors + r - 1;
                at[n] = im.bytes.size();
                im.bytes.insert(im.bytes.end(), disk.begin() + n * SECTOR, disk.begin() + (n + 1) * SECTOR);
            }
        }
        put_le32(&im.bytes[base + 0x1C], static_cast<uint32_t>(im.bytes.size() - base));
        im.sector_at = at;   // the last disk's; the harness asks for it
    }
    return im;
}

Image nfd1(const Bytes& disk) {
    Image im{Bytes(0x3C0, 0), std::vector<uint64_t>(FS_SECTORS)};
    std::memcpy(im.bytes.data(), "T98FDDIMAGE.R1", 15);
    put_le32(&im.bytes[0x110], 0x3C0);
    im.bytes[0x115] = 2;
    for (uint32_t t = 0; t < FLOPPY.cylinders * FLOPPY.heads; ++t) {
        put_le32(&im.bytes[0x120 + 4 * t], static_cast<uint32_t>(im.bytes.size()));
        Bytes track(16, 0);
        put_le16(&track[0], static_cast<uint16_t>(FLOPPY.sectors));
        for (uint32_t r = 1; r <= FLOPPY.sectors; ++r) {
            Bytes s(16, 0);
            s[0] = static_cast<uint8_t>(t / 2), s[1] = static_cast<uint8_t>(t % 2), s[2] = static_cast<uint8_t>(r);
            s[3] = 2;
            track.insert(track.end(), s.begin(), s.end());
        }
        im.bytes.insert(im.bytes.end(), track.begin(), track.end());
        for (uint32_t r = 1; r <= FLOPPY.sectors; ++r) {
            const uint32_t n = t * FLOPPY.sectors + r - 1;
            im.sector_at[n] = im.bytes.size();
            im.bytes.insert(im.bytes.end(), disk.begin() + n * SECTOR, disk.begin() + (n + 1) * SECTOR);
        }
    }
    return im;
}

// In one read: a byte-by-byte stream would cost more than the harness's work.
Bytes read_file(const fs::path& p) {
    std::error_code ec;
    Bytes bytes(fs::file_size(p, ec));
    std::ifstream(p, std::ios::binary).read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

bool is_slot(const std::string& name) { return name.size() == 9 && name.compare(0, 4, "SAVE") == 0; }

// Every file and folder below `folder`, read; slot files rewritten with their bytes
// turned around, and a backup made beside the first one.
void exercise(pc98::Volume& v, const std::string& folder, int depth) {
    std::vector<pc98::VolumeEntry> entries;
    if (depth > 4 || !v.list(folder, entries)) return;
    pc98::FileFaults faults;
    for (const pc98::VolumeEntry& e : entries) {
        const std::string path = folder.empty() ? e.name : folder + "/" + e.name;
        if (e.folder) {
            exercise(v, path, depth + 1);
            continue;
        }
        std::vector<uint8_t> bytes;
        if (!v.read_file(folder, e.name, bytes) || !is_slot(e.name)) continue;
        std::reverse(bytes.begin(), bytes.end());
        v.replace_file(folder, e.name, bytes, faults);
        if (!v.find(folder, "SAVE0.OLD", false)) v.create_file(folder, "SAVE0.OLD", bytes, faults);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const int form = data[0] % 7;
    const bool hard = form < 3 || form > 4;
    const Bytes disk = hard ? hard_disk() : file_system();
    Image image = form == 0 ? hdi(disk) : form == 1 ? nhd(disk) : form == 2 ? linear({}, disk)
                : form == 3 ? d88(disk, 1 + (data[1] & 1)) : form == 4 ? nfd1(disk)
                : form == 5 ? vhd(disk) : slh(disk);
    for (size_t i = 2; i + 3 <= size; i += 3) {
        const size_t at = data[i] | data[i + 1] << 8;
        if (at < image.bytes.size()) image.bytes[at] = data[i + 2];
    }
    static const fs::path path = [] {
        // In memory where there is a tmpfs: the volume flushes after each change.
        const fs::path dir = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string pattern = (dir / "zk_fuzz_disk_XXXXXX").string();
        const int fd = mkstemp(pattern.data());
        if (fd < 0) abort();
        close(fd);
        return fs::path(pattern);
    }();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(image.bytes.data()), static_cast<std::streamsize>(image.bytes.size()));
    }
    ImageChoice choice;
    choice.disk = form == 3 ? 1 + (data[1] & 1) : 1;
    ImageOpening opened = open_image_volume(path.string(), choice, is_slot);
    if (!opened.volume) {
        if (opened.error.empty() || opened.error.find('\n') != std::string::npos) abort();
        if (read_file(path) != image.bytes) abort();
        return 0;
    }
    exercise(*opened.volume, "", 0);

    // Every changed byte lies in a sector of the opened file system.
    const ImageDisk& d = opened.volume->disk();
    const Layout& layout = d.device.layout;
    const uint64_t first = d.fat.base, last = d.fat.base + uint64_t{d.fat.bpb.total_sectors} * d.fat.bpb.bytes_per_sector;
    const Bytes after = read_file(path);
    // Only a format whose files grow may get longer.
    if (after.size() < image.bytes.size() || (after.size() > image.bytes.size() && !layout.grows)) abort();
    std::vector<bool> allowed(after.size(), false);
    for (uint64_t s = 0; s < layout.sector_count; ++s) {
        const uint64_t at = layout.sector_offsets.empty() ? layout.data_offset + s * layout.sector_size
                                                          : layout.sector_offsets[s];
        if (at == NO_SECTOR) continue;
        for (uint32_t b = 0; b < layout.sector_size; ++b) {
            const uint64_t on_disk = s * layout.sector_size + b;
            if (on_disk >= first && on_disk < last && at + b < allowed.size()) allowed[at + b] = true;
        }
    }
    for (size_t i = 0; i < after.size(); ++i)
        if (after[i] != (i < image.bytes.size() ? image.bytes[i] : 0) && !allowed[i]) abort();
    return 0;
}
