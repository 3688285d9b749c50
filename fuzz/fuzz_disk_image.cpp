// Disk images with damaged headers, partition tables, FAT tables and folders. The
// harness builds a small valid image itself (a FAT12 file system with a folder and two
// slot files, as a hard disk with a partition table in HDI, NHD, raw, Virtual98 HDD (cut
// after its last data, as the files grow) or SLH form, or as a floppy in D88, NFD r1
// with a retry copy and a special record, or FDD with the sectors of one byte value not
// stored; the writers of image_writers.h) and then changes bytes of it as the input says.
// The image is opened as the editor opens a place, every file and folder is listed and
// read, each slot file is rewritten and a backup created. Afterwards:
// - nothing crashed and no sanitizer spoke;
// - the file has its size (a growing format's may be longer), and every byte that
//   changed or was added belongs to a sector of the disk inside the file system that was
//   opened (no write to a header, a sector ID, another partition or past the disk's end);
//   an FDD sector of that file system that was not stored may be added at the file's end
//   and its entry changed to point there.
//
// Input: byte 0 picks the form (its value modulo 8: HDI, NHD, raw, D88, NFD, VHD, SLH,
// FDD), byte 1 the disk asked for (D88 with
// two disks: low bit); then groups of three bytes: a 16-bit offset (little-endian) into
// the image and the byte to put there.
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "image_writers/image_writers.h"
#include "storage/image/image_volume.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using namespace pc98::disk;

constexpr uint32_t SECTOR = 512;
// 136 sectors, the partition at cylinder 1 (sector 68): more than two heads, so that an
// HDI is a hard disk; a raw disk's geometry is found from where its partition's boot
// sector is.
constexpr Geometry HARD{2, 4, 17};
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
    put_le16(table + 14, 1);
    const Bytes fs = file_system();
    std::copy(fs.begin(), fs.end(), disk.begin() + HARD.heads * HARD.sectors * SECTOR);
    return disk;
}

using imagewriters::Image;

Image linear(const Bytes& header, const Bytes& disk) {
    Image im{header, {}};
    for (size_t s = 0; s < disk.size() / SECTOR; ++s) im.sector_offsets.push_back(header.size() + s * SECTOR);
    im.bytes.insert(im.bytes.end(), disk.begin(), disk.end());
    return im;
}

// A Virtual98 HDD file as its emulators leave it: nothing stored past the last data.
Image vhd(const Bytes& disk) {
    const Bytes h = imagewriters::vhd_header(SECTOR, HARD);
    Image im = linear(h, disk);
    while (im.bytes.size() > h.size() && im.bytes.back() == 0) im.bytes.pop_back();
    return im;
}

// D88 with one or two disks; the harness asks for the last.
Image d88(const Bytes& disk, int disks) {
    Image im;
    for (int d = 0; d < disks; ++d) {
        Image one = imagewriters::d88(disk, SECTOR, FLOPPY);
        for (uint64_t& at : one.sector_offsets) at += im.bytes.size();
        im.bytes.insert(im.bytes.end(), one.bytes.begin(), one.bytes.end());
        im.sector_offsets = one.sector_offsets;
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
        v.replace_file(folder, e.name, bytes, faults, [] { return true; });
        if (!v.find(folder, "SAVE0.OLD", false)) v.create_file(folder, "SAVE0.OLD", bytes, faults);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const int form = data[0] % 8;
    const bool hard = form < 3 || form == 5 || form == 6;
    const Bytes disk = hard ? hard_disk() : file_system();
    Image image = form == 0   ? linear(imagewriters::hdi_header(SECTOR, HARD, 256), disk)
                  : form == 1 ? linear(imagewriters::nhd_header(SECTOR, HARD), disk)
                  : form == 2 ? linear({}, disk)
                  : form == 3 ? d88(disk, 1 + (data[1] & 1))
                  : form == 4 ? imagewriters::nfd1(disk, SECTOR, FLOPPY, true)
                  : form == 5 ? vhd(disk)
                  : form == 6 ? linear(imagewriters::slh_header(SECTOR, HARD), disk)
                              : imagewriters::fdd(disk, SECTOR, FLOPPY);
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
    // FDD sectors stored only as a fill byte, as they were before the run.
    const auto filled = opened.volume->disk().device.layout.filled;
    exercise(*opened.volume, "", 0);

    // Every changed byte lies in a sector of the opened file system.
    const ImageDisk& d = opened.volume->disk();
    const Layout& layout = d.device.layout;
    const uint64_t first = d.fat.base, last = d.fat.base + uint64_t{d.fat.bpb.total_sectors} * d.fat.bpb.bytes_per_sector;
    const Bytes after = read_file(path);
    // Only a format whose files grow, or an FDD (below), may get longer.
    if (after.size() < image.bytes.size() || (after.size() > image.bytes.size() && !layout.grows && filled.empty()))
        abort();
    std::vector<bool> allowed(after.size(), false);
    // The sectors of the file system only: a header may claim a disk far larger.
    for (uint64_t s = first / layout.sector_size; s < layout.sector_count && s * layout.sector_size < last; ++s) {
        const uint64_t at = layout.sector_offsets.empty() ? layout.data_offset + s * layout.sector_size
                                                          : layout.sector_offsets[s];
        if (at == NO_SECTOR) continue;
        // A sector's retry copies are written with it.
        const auto copies = layout.retry_copies.find(s);
        const uint64_t stored = uint64_t{layout.sector_size} * (1 + (copies == layout.retry_copies.end() ? 0 : copies->second));
        for (uint64_t b = 0; b < stored; ++b) {
            const uint64_t on_disk = s * layout.sector_size + b % layout.sector_size;
            if (on_disk >= first && on_disk < last && at + b < allowed.size()) allowed[at + b] = true;
        }
    }
    // An FDD sector of the file system not stored before, once written, is at the file's
    // end (allowed above through its offset now) and its entry says so (fill byte and
    // offset); the file grows by such sectors only.
    uint64_t grown = 0;
    for (const auto& [s, f] : filled) {
        const uint64_t on_disk = s * layout.sector_size;
        if (on_disk < first || on_disk >= last) continue;
        grown += layout.sector_size;
        for (const uint64_t b : {4, 8, 9, 10, 11})
            if (f.entry + b < allowed.size()) allowed[f.entry + b] = true;
    }
    if (!layout.grows && (after.size() - image.bytes.size() > grown || (after.size() - image.bytes.size()) % layout.sector_size != 0))
        abort();
    for (size_t i = 0; i < after.size(); ++i)
        if (after[i] != (i < image.bytes.size() ? image.bytes[i] : 0) && !allowed[i]) abort();
    return 0;
}
