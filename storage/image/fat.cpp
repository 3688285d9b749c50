#include "storage/image/fat.h"

#include <algorithm>
#include <ctime>
#include <cstring>

#include "text/sjis.h"

namespace pc98::disk {

namespace {

constexpr size_t ENTRY = 32;
constexpr uint8_t ATTR_LONG_NAME = 0x0F;
constexpr uint8_t FREE_MARK = 0xE5;
constexpr uint8_t E5_STORED = 0x05;

uint8_t upper(uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 'a' + 'A') : c; }

// The 11 bytes with ASCII letters in upper case, the second byte of each Shift-JIS
// character kept as it is. The name and extension fields are folded apart, as a
// character never spans them.
std::array<uint8_t, 11> folded(std::array<uint8_t, 11> name) {
    for (const auto& [from, to] : {std::pair<size_t, size_t>{0, 8}, {8, 11}})
        for (size_t i = from; i < to; ++i) {
            if (text::is_sjis_lead(name[i]) && i + 1 < to) {
                ++i;
                continue;
            }
            name[i] = upper(name[i]);
        }
    return name;
}

std::optional<std::array<uint8_t, 11>> name_field(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return std::nullopt;
    std::array<uint8_t, 11> out;
    out.fill(' ');
    size_t field = 0, length = 0;   // field 0 the name (8 bytes), 1 the extension (3)
    for (size_t i = 0; i < name.size(); ++i) {
        const uint8_t c = static_cast<uint8_t>(name[i]);
        if (c == '.' && field == 0 && length > 0) {
            field = 1;
            length = 0;
            continue;
        }
        const size_t limit = field == 0 ? 8 : 3, start = field == 0 ? 0 : 8;
        if (text::is_sjis_lead(c)) {
            if (i + 1 >= name.size() || length + 2 > limit) return std::nullopt;
            out[start + length++] = c;
            out[start + length++] = static_cast<uint8_t>(name[++i]);
            continue;
        }
        if (c < 0x21 || std::strchr("\"*+,./:;<=>?[\\]|", c) != nullptr || length + 1 > limit)
            return std::nullopt;
        out[start + length++] = c;
    }
    if (field == 1 && length == 0) return std::nullopt;   // "NAME." names nothing
    return out;
}

std::array<uint8_t, 11> stored_name(const uint8_t* entry) {
    std::array<uint8_t, 11> name;
    std::memcpy(name.data(), entry, name.size());
    if (name[0] == E5_STORED) name[0] = FREE_MARK;
    return name;
}

FatEntry entry_from(const uint8_t* e, uint64_t offset) {
    FatEntry f;
    f.name = stored_name(e);
    f.attributes = e[0x0B];
    f.first_cluster = le16(e + 0x1A);
    f.size = le32(e + 0x1C);
    f.entry_offset = offset;
    return f;
}

bool is_listed(const uint8_t* e) {
    return e[0] != 0 && e[0] != FREE_MARK && e[0] != '.' && e[0x0B] != ATTR_LONG_NAME &&
           !(e[0x0B] & ATTR_VOLUME);
}

// ----- FAT entries -----

uint32_t end_mark(const FatVolume& v) { return v.fat16 ? 0xFFFF : 0xFFF; }
bool is_end(const FatVolume& v, uint32_t value) { return value >= (v.fat16 ? 0xFFF8u : 0xFF8u); }

// The FAT sectors a change touches, copied from the volume's cache; merged back only
// when written.
using FatEdit = std::map<uint32_t, std::vector<uint8_t>>;

// The start of every public call: nothing read by an earlier one is trusted.
void begin(FatVolume& v) {
    v.fat_sectors.clear();
    v.fault = FatFault::none;
}

// Records why the call fails (the first cause found stays) and gives `result`.
template <typename T>
T failed(FatVolume& v, FatFault why, T result) {
    if (v.fault == FatFault::none) v.fault = why;
    return result;
}

const std::vector<uint8_t>* fat_sector(FatVolume& v, uint32_t sector) {
    auto it = v.fat_sectors.find(sector);
    if (it != v.fat_sectors.end()) return &it->second;
    std::vector<uint8_t> bytes(v.bpb.bytes_per_sector);
    if (!device_read(*v.device, v.base + v.fat_offset + uint64_t{sector} * bytes.size(), bytes.data(),
                     bytes.size()))
        return failed(v, FatFault::io, nullptr);
    return &v.fat_sectors.emplace(sector, std::move(bytes)).first->second;
}

// Byte `at` of the FAT, through the edit when it holds that sector.
std::optional<uint8_t> fat_byte(FatVolume& v, const FatEdit* edit, uint32_t at) {
    const uint32_t sector = at / v.bpb.bytes_per_sector;
    if (edit) {
        const auto it = edit->find(sector);
        if (it != edit->end()) return it->second[at % v.bpb.bytes_per_sector];
    }
    const std::vector<uint8_t>* bytes = fat_sector(v, sector);
    if (!bytes) return std::nullopt;
    return (*bytes)[at % v.bpb.bytes_per_sector];
}

std::optional<uint32_t> fat_get(FatVolume& v, uint32_t cluster, const FatEdit* edit = nullptr) {
    const uint32_t at = v.fat16 ? cluster * 2 : cluster * 3 / 2;
    const auto lo = fat_byte(v, edit, at), hi = fat_byte(v, edit, at + 1);
    if (!lo || !hi) return std::nullopt;
    const uint32_t word = *lo | uint32_t{*hi} << 8;
    if (v.fat16) return word;
    return cluster & 1 ? word >> 4 : word & 0xFFF;
}

bool fat_set(FatVolume& v, FatEdit& edit, uint32_t cluster, uint32_t value) {
    const uint32_t at = v.fat16 ? cluster * 2 : cluster * 3 / 2;
    auto byte = [&](uint32_t offset) -> uint8_t* {
        const uint32_t sector = offset / v.bpb.bytes_per_sector;
        if (!edit.count(sector)) {
            const std::vector<uint8_t>* bytes = fat_sector(v, sector);
            if (!bytes) return nullptr;
            edit[sector] = *bytes;
        }
        return &edit[sector][offset % v.bpb.bytes_per_sector];
    };
    uint8_t* lo = byte(at);
    uint8_t* hi = byte(at + 1);
    if (!lo || !hi) return false;
    uint32_t word = *lo | uint32_t{*hi} << 8;
    if (v.fat16) word = value;
    else if (cluster & 1) word = (word & 0x000F) | (value & 0xFFF) << 4;
    else word = (word & 0xF000) | (value & 0xFFF);
    *lo = static_cast<uint8_t>(word);
    *hi = static_cast<uint8_t>(word >> 8);
    return true;
}

// Every copy of the FAT receives the same changed sectors, the first copy first; none
// when the first copy no longer holds what the call read, as another program's
// allocation would be lost under ours.
bool fat_commit(FatVolume& v, FatEdit& edit) {
    const uint64_t copy_bytes = uint64_t{v.bpb.sectors_per_fat} * v.bpb.bytes_per_sector;
    std::vector<uint8_t> now(v.bpb.bytes_per_sector);
    for (const auto& [sector, bytes] : edit) {
        if (!device_read_fresh(*v.device, v.base + v.fat_offset + uint64_t{sector} * now.size(), now.data(),
                               now.size()))
            return failed(v, FatFault::io, false);
        const auto read = v.fat_sectors.find(sector);
        if (read == v.fat_sectors.end() || read->second != now) return failed(v, FatFault::changed, false);
    }
    for (uint32_t copy = 0; copy < v.bpb.fats; ++copy)
        for (const auto& [sector, bytes] : edit)
            if (!device_write(*v.device,
                              v.base + v.fat_offset + copy * copy_bytes + uint64_t{sector} * bytes.size(),
                              bytes.data(), bytes.size()))
                return failed(v, FatFault::io, false);
    for (auto& [sector, bytes] : edit) v.fat_sectors[sector] = std::move(bytes);
    return true;
}

// The clusters of a chain; nullopt when it leaves the volume, loops or cannot be read.
std::optional<std::vector<uint32_t>> chain(FatVolume& v, uint32_t first) {
    std::vector<uint32_t> clusters;
    for (uint32_t c = first; c != 0;) {
        if (c < 2 || c >= v.clusters + 2 || clusters.size() >= v.clusters)
            return failed(v, FatFault::damaged, std::nullopt);
        clusters.push_back(c);
        const auto next = fat_get(v, c);
        if (!next) return failed(v, FatFault::io, std::nullopt);
        if (is_end(v, *next)) break;
        c = *next;
        if (c == 0) return failed(v, FatFault::damaged, std::nullopt);
    }
    return clusters;
}

// A FAT12 entry whose two bytes lie in two FAT sectors: a stop between the two sector
// writes would leave half of it changed, a link to anywhere.
bool straddles(const FatVolume& v, uint32_t cluster) {
    return !v.fat16 && (cluster * 3 / 2) % v.bpb.bytes_per_sector == v.bpb.bytes_per_sector - 1;
}

// n free clusters, lowest first, as DOS takes them, those whose FAT12 entry straddles two
// FAT sectors only when the others do not suffice; nullopt when the disk is full.
std::optional<std::vector<uint32_t>> free_clusters(FatVolume& v, size_t n) {
    std::vector<uint32_t> found, straddling;
    for (uint32_t c = 2; found.size() < n && c < v.clusters + 2; ++c) {
        const auto value = fat_get(v, c);
        if (!value) return failed(v, FatFault::io, std::nullopt);
        if (*value == 0) (straddles(v, c) ? straddling : found).push_back(c);
    }
    for (size_t i = 0; found.size() < n && i < straddling.size(); ++i) found.push_back(straddling[i]);
    if (found.size() < n) return failed(v, FatFault::full, std::nullopt);
    std::sort(found.begin(), found.end());
    return found;
}

bool link(FatVolume& v, FatEdit& edit, const std::vector<uint32_t>& old_chain,
          const std::vector<uint32_t>& added) {
    if (added.empty()) return true;
    if (!old_chain.empty() && !fat_set(v, edit, old_chain.back(), added.front())) return false;
    for (size_t i = 0; i < added.size(); ++i)
        if (!fat_set(v, edit, added[i], i + 1 < added.size() ? added[i + 1] : end_mark(v))) return false;
    return true;
}

uint64_t cluster_at(const FatVolume& v, uint32_t cluster) {
    return v.base + v.data_offset + uint64_t{cluster - 2} * v.cluster_bytes;
}

// ----- folders -----

// Calls f(device offset, 32 bytes) for every entry slot of a folder, in order, until f
// returns false; false when the folder cannot be read.
template <typename F>
bool for_each_slot(FatVolume& v, uint32_t folder, F f) {
    std::vector<uint8_t> sector(v.bpb.bytes_per_sector);
    auto visit = [&](uint64_t at, uint64_t bytes, bool& go_on) {
        for (uint64_t s = 0; go_on && s < bytes; s += sector.size()) {
            const size_t n = static_cast<size_t>(std::min<uint64_t>(sector.size(), bytes - s));
            if (!device_read(*v.device, at + s, sector.data(), n)) return failed(v, FatFault::io, false);
            for (size_t i = 0; go_on && i + ENTRY <= n; i += ENTRY) go_on = f(at + s + i, &sector[i]);
        }
        return true;
    };
    bool go_on = true;
    if (folder == ROOT) return visit(v.base + v.root_offset, uint64_t{v.bpb.root_entries} * ENTRY, go_on);
    const auto clusters = chain(v, folder);
    if (!clusters) return false;
    for (size_t i = 0; go_on && i < clusters->size(); ++i)
        if (!visit(cluster_at(v, (*clusters)[i]), v.cluster_bytes, go_on)) return false;
    return true;
}

void encode_entry(const FatEntry& f, uint8_t* e) {
    std::memcpy(e, f.name.data(), f.name.size());
    if (e[0] == FREE_MARK) e[0] = E5_STORED;
    e[0x0B] = f.attributes;
    put_le16(e + 0x1A, static_cast<uint16_t>(f.first_cluster));
    put_le32(e + 0x1C, f.size);
}

// Reads a file's entry slot into e: true when it still holds the file (or, for a new
// file, is still free), as another program may have used the slot since it was read.
// `fresh`: as the file holds it now, not as the operation under way read it
// (operation.h), for the check just before the entry is written.
bool slot_still_ours(FatVolume& v, const FatEntry& file, uint8_t* e, bool fresh = false) {
    if (!(fresh ? device_read_fresh : device_read)(*v.device, file.entry_offset, e, ENTRY))
        return failed(v, FatFault::io, false);
    const bool free = e[0] == 0 || e[0] == FREE_MARK;
    if (file.written ? free || folded(stored_name(e)) != folded(file.name) : !free)
        return failed(v, FatFault::changed, false);
    return true;
}

// Writes a file's entry as it stands, stamped, into a slot that is still its own.
bool store_entry(FatVolume& v, FatEntry& file, DosStamp stamp) {
    uint8_t e[ENTRY] = {};
    if (!slot_still_ours(v, file, e, true)) return false;
    if (!file.written) std::memset(e, 0, sizeof e);
    encode_entry(file, e);
    put_le16(e + 0x16, stamp.time);
    put_le16(e + 0x18, stamp.date);
    if (!device_write(*v.device, file.entry_offset, e, sizeof e)) return failed(v, FatFault::io, false);
    if (!file.written) v.reserved_entries.erase(file.entry_offset);
    file.written = true;
    return true;
}

}  // namespace

std::optional<Bpb> parse_bpb(const uint8_t* b, std::string* why) {
    auto fail = [&](const std::string& what) -> std::optional<Bpb> {
        if (why) *why = what;
        return std::nullopt;
    };
    Bpb p;
    p.bytes_per_sector = le16(b + 0x0B);
    p.sectors_per_cluster = b[0x0D];
    p.reserved_sectors = le16(b + 0x0E);
    p.fats = b[0x10];
    p.root_entries = le16(b + 0x11);
    p.total_sectors = le16(b + 0x13) != 0 ? le16(b + 0x13) : le32(b + 0x20);
    p.sectors_per_fat = le16(b + 0x16);
    if (!valid_sector_size(p.bytes_per_sector) || p.bytes_per_sector < 256)
        return fail("impossible sector size " + std::to_string(p.bytes_per_sector));
    const uint32_t spc = p.sectors_per_cluster;
    if (spc == 0 || (spc & (spc - 1)) != 0) return fail("impossible cluster size");
    if (p.reserved_sectors == 0 || p.fats == 0 || p.fats > 4 || p.root_entries == 0 || p.sectors_per_fat == 0)
        return fail("impossible parameter block");
    const uint64_t root_sectors = (uint64_t{p.root_entries} * ENTRY + p.bytes_per_sector - 1) / p.bytes_per_sector;
    const uint64_t meta = p.reserved_sectors + uint64_t{p.fats} * p.sectors_per_fat + root_sectors;
    if (p.total_sectors <= meta) return fail("areas larger than the volume");
    const uint64_t clusters = (p.total_sectors - meta) / spc;
    if (clusters == 0 || clusters > 65524) return fail("not FAT12 or FAT16");
    const uint64_t fat_bytes = clusters + 2 < 4085 + 2 ? ((clusters + 2) * 3 + 1) / 2 : (clusters + 2) * 2;
    if (fat_bytes > uint64_t{p.sectors_per_fat} * p.bytes_per_sector) return fail("FAT too small for its clusters");
    return p;
}

DosStamp dos_stamp_now() {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    const int year = std::clamp(t.tm_year + 1900, 1980, 2107);
    return {static_cast<uint16_t>(t.tm_hour << 11 | t.tm_min << 5 | t.tm_sec / 2),
            static_cast<uint16_t>((year - 1980) << 9 | (t.tm_mon + 1) << 5 | t.tm_mday)};
}

std::string FatEntry::dos_name() const {
    auto trimmed = [&](size_t from, size_t to) {
        while (to > from && name[to - 1] == ' ') --to;
        return std::string(name.begin() + from, name.begin() + to);
    };
    const std::string ext = trimmed(8, 11);
    return ext.empty() ? trimmed(0, 8) : trimmed(0, 8) + "." + ext;
}

std::optional<std::array<uint8_t, 11>> short_name(std::string_view name) {
    const auto field = name_field(name);
    if (!field) return std::nullopt;
    return folded(*field);
}

std::optional<FatVolume> fat_mount(SectorDevice& device, uint64_t offset, std::string& error, uint64_t end) {
    uint8_t boot[64];
    if (!device_read(device, offset, boot, sizeof boot)) {
        error = "cannot read the boot sector";
        return std::nullopt;
    }
    std::string why;
    std::optional<Bpb> bpb = parse_bpb(boot, &why);
    // DOS writes such a disk as it reads it: the boot sector is never written.
    if (!bpb && offset == 0) bpb = fixed_floppy_bpb(device);
    if (!bpb) {
        error = "no FAT file system: " + why;
        return std::nullopt;
    }
    FatVolume v;
    v.device = &device;
    v.base = offset;
    v.bpb = *bpb;
    const uint64_t bps = bpb->bytes_per_sector;
    const uint64_t disk_bytes = device.layout.sector_count * device.layout.sector_size;
    if (offset + bpb->total_sectors * bps > disk_bytes) {
        error = "the FAT file system runs past the end of the disk";
        return std::nullopt;
    }
    if (offset + bpb->total_sectors * bps > end) {
        error = PAST_PARTITION_END;
        return std::nullopt;
    }
    v.fat_offset = bpb->reserved_sectors * bps;
    v.root_offset = v.fat_offset + uint64_t{bpb->fats} * bpb->sectors_per_fat * bps;
    v.data_offset = v.root_offset + (uint64_t{bpb->root_entries} * ENTRY + bps - 1) / bps * bps;
    v.cluster_bytes = static_cast<uint32_t>(bpb->sectors_per_cluster * bps);
    v.clusters = static_cast<uint32_t>((bpb->total_sectors - v.data_offset / bps) / bpb->sectors_per_cluster);
    v.fat16 = v.clusters >= 4085;
    return v;
}

std::optional<uint32_t> fat_folder(FatVolume& volume, std::string_view path, uint32_t from, std::string* stored) {
    begin(volume);
    uint32_t folder = from;
    if (stored) stored->clear();
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find_first_of("\\/", start);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view part = path.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".") continue;
        const std::optional<FatEntry> found = fat_find(volume, folder, part);
        if (!found || !found->is_folder()) return std::nullopt;
        folder = found->first_cluster;
        if (stored) *stored += "\\" + found->dos_name();
    }
    return folder;
}

std::optional<std::vector<FatEntry>> fat_list(FatVolume& volume, uint32_t folder) {
    begin(volume);
    std::vector<FatEntry> entries;
    if (!for_each_slot(volume, folder, [&](uint64_t at, const uint8_t* e) {
            if (is_listed(e)) entries.push_back(entry_from(e, at));
            return e[0] != 0;
        }))
        return std::nullopt;
    return entries;
}

bool fat_scan_folder(FatVolume& volume, uint32_t folder, FolderScan& scan,
                     const std::function<void(const FatEntry&)>& f) {
    FatVolume& v = volume;
    // One walk is one operation: what it read of the FAT serves its later folders.
    if (!scan.started) begin(v);
    scan.started = true;
    v.fault = FatFault::none;
    if (folder == ROOT) {
        if (scan.root_seen) return true;
        scan.root_seen = true;
        return for_each_slot(v, ROOT, [&](uint64_t at, const uint8_t* e) {
            if (is_listed(e)) f(entry_from(e, at));
            return e[0] != 0;
        });
    }
    if (scan.seen.size() != size_t{v.clusters} + 2) scan.seen.assign(size_t{v.clusters} + 2, false);
    std::vector<uint8_t> sector(v.bpb.bytes_per_sector);
    // The chain is followed cluster by cluster, never ahead of the entries read.
    for (uint32_t c = folder;;) {
        if (c < 2 || c >= v.clusters + 2) return failed(v, FatFault::damaged, false);
        if (scan.seen[c]) return true;
        scan.seen[c] = true;
        const uint64_t at = cluster_at(v, c);
        for (uint64_t s = 0; s < v.cluster_bytes; s += sector.size()) {
            if (!device_read(*v.device, at + s, sector.data(), sector.size())) return failed(v, FatFault::io, false);
            for (size_t i = 0; i + ENTRY <= sector.size(); i += ENTRY) {
                if (sector[i] == 0) return true;   // the folder's end
                if (is_listed(&sector[i])) f(entry_from(&sector[i], at + s + i));
            }
        }
        const auto next = fat_get(v, c);
        if (!next) return failed(v, FatFault::io, false);
        if (is_end(v, *next)) return true;
        c = *next;
    }
}

std::optional<FatEntry> fat_find(FatVolume& volume, uint32_t folder, std::string_view name) {
    begin(volume);
    const auto wanted = short_name(name);
    if (!wanted) return std::nullopt;
    std::optional<FatEntry> found;
    if (!for_each_slot(volume, folder, [&](uint64_t at, const uint8_t* e) {
            if (is_listed(e) && folded(stored_name(e)) == *wanted) found = entry_from(e, at);
            return e[0] != 0 && !found;
        }))
        return std::nullopt;
    return found;
}

int32_t fat_read(FatVolume& volume, const FatEntry& file, uint32_t offset, void* out, uint32_t n) {
    begin(volume);
    if (offset >= file.size || n == 0) return 0;
    n = std::min({n, file.size - offset, uint32_t{INT32_MAX}});
    const auto clusters = chain(volume, file.first_cluster);
    const uint64_t cb = volume.cluster_bytes;
    if (!clusters) return -1;
    if (clusters->size() * cb < uint64_t{offset} + n) return failed(volume, FatFault::damaged, -1);
    auto* bytes = static_cast<uint8_t*>(out);
    for (uint32_t done = 0; done < n;) {
        const uint64_t at = uint64_t{offset} + done;
        const uint32_t piece = static_cast<uint32_t>(std::min<uint64_t>(cb - at % cb, n - done));
        if (!device_read(*volume.device, cluster_at(volume, (*clusters)[at / cb]) + at % cb, bytes + done, piece))
            return failed(volume, FatFault::io, -1);
        done += piece;
    }
    return static_cast<int32_t>(n);
}

int32_t fat_write(FatVolume& volume, FatEntry& file, uint32_t offset, const void* data, uint32_t n,
                  DosStamp stamp) {
    begin(volume);
    if (!volume.device->writable) return failed(volume, FatFault::read_only, -1);
    if (n > INT32_MAX) return failed(volume, FatFault::full, -1);
    // Checked before any data goes to the disk, and again when the entry is written.
    uint8_t slot[ENTRY];
    if (!slot_still_ours(volume, file, slot)) return -1;
    // A write past the end fills the gap with zero bytes.
    const uint32_t start = std::min(offset, file.size);
    const uint64_t end = uint64_t{offset} + n;
    if (end > UINT32_MAX) return failed(volume, FatFault::full, -1);
    std::vector<uint8_t> bytes(offset - start, 0);
    bytes.insert(bytes.end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + n);

    const uint64_t cb = volume.cluster_bytes;
    const auto old_chain = file.first_cluster == 0 ? std::optional<std::vector<uint32_t>>(std::vector<uint32_t>{})
                                                   : chain(volume, file.first_cluster);
    if (!old_chain) return -1;
    if (old_chain->size() * cb < file.size) return failed(volume, FatFault::damaged, -1);
    const size_t needed = static_cast<size_t>((end + cb - 1) / cb);
    const size_t extra = needed > old_chain->size() ? needed - old_chain->size() : 0;
    const auto added = free_clusters(volume, extra);
    if (!added) return -1;
    std::vector<uint32_t> clusters = *old_chain;
    clusters.insert(clusters.end(), added->begin(), added->end());

    for (size_t done = 0; done < bytes.size();) {
        const uint64_t at = start + done;
        const size_t piece = static_cast<size_t>(std::min<uint64_t>(cb - at % cb, bytes.size() - done));
        if (!device_write(*volume.device, cluster_at(volume, clusters[at / cb]) + at % cb, &bytes[done], piece))
            return failed(volume, FatFault::io, -1);
        done += piece;
    }
    // When the write adds clusters or length, each step is on the disk before the next
    // one starts; an overwrite within the file only restamps its entry, whose order
    // against the data does not matter.
    const bool grows = !added->empty() || end > file.size || !file.written;
    FatEdit edit;
    if ((grows && !device_flush(*volume.device)) || !link(volume, edit, *old_chain, *added))
        return failed(volume, FatFault::io, -1);
    if (!edit.empty() && (!fat_commit(volume, edit) || !device_flush(*volume.device)))
        return failed(volume, FatFault::io, -1);
    FatEntry updated = file;
    if (updated.first_cluster == 0 && !added->empty()) updated.first_cluster = added->front();
    updated.size = static_cast<uint32_t>(std::max<uint64_t>(file.size, end));
    updated.attributes |= ATTR_ARCHIVE;
    if (!store_entry(volume, updated, stamp)) return -1;
    file = updated;
    return static_cast<int32_t>(n);
}

FatReplace fat_replace(FatVolume& volume, FatEntry& file, const void* data, uint32_t n, DosStamp stamp) {
    begin(volume);
    FatVolume& v = volume;
    if (!v.device->writable) return failed(v, FatFault::read_only, FatReplace::failed);
    if (n > INT32_MAX) return failed(v, FatFault::full, FatReplace::failed);
    uint8_t slot[ENTRY];
    if (!slot_still_ours(v, file, slot)) return FatReplace::failed;
    const auto old_chain = file.first_cluster == 0 ? std::optional<std::vector<uint32_t>>(std::vector<uint32_t>{})
                                                   : chain(v, file.first_cluster);
    if (!old_chain) return FatReplace::failed;
    if (old_chain->size() * uint64_t{v.cluster_bytes} < file.size) return failed(v, FatFault::damaged, FatReplace::failed);
    const size_t needed = static_cast<size_t>((uint64_t{n} + v.cluster_bytes - 1) / v.cluster_bytes);
    const auto fresh = free_clusters(v, needed);
    if (!fresh) return v.fault == FatFault::full ? FatReplace::no_room : FatReplace::failed;

    // The new bytes, the last cluster's rest as zeros, into clusters no entry points to,
    // and their chain into the FAT: a stop here loses those clusters, nothing else.
    const auto* bytes = static_cast<const uint8_t*>(data);
    std::vector<uint8_t> cluster(v.cluster_bytes);
    for (size_t i = 0; i < fresh->size(); ++i) {
        const uint64_t from = uint64_t{i} * v.cluster_bytes;
        const size_t piece = static_cast<size_t>(std::min<uint64_t>(v.cluster_bytes, n - from));
        std::copy(bytes + from, bytes + from + piece, cluster.begin());
        std::fill(cluster.begin() + static_cast<ptrdiff_t>(piece), cluster.end(), 0);
        if (!device_write(*v.device, cluster_at(v, (*fresh)[i]), cluster.data(), cluster.size()))
            return failed(v, FatFault::io, FatReplace::failed);
    }
    FatEdit edit;
    if (!link(v, edit, {}, *fresh)) return failed(v, FatFault::io, FatReplace::failed);
    if (!edit.empty() && !fat_commit(v, edit)) return FatReplace::failed;
    if (!device_flush(*v.device)) return failed(v, FatFault::io, FatReplace::failed);
    // The entry, one write inside one sector, turns the file from the old chain to the new.
    FatEntry updated = file;
    updated.first_cluster = fresh->empty() ? 0 : fresh->front();
    updated.size = n;
    updated.attributes |= ATTR_ARCHIVE;
    if (!store_entry(v, updated, stamp)) return FatReplace::failed;
    file = updated;
    if (!device_flush(*v.device)) return failed(v, FatFault::io, FatReplace::failed);
    // The old chain is nobody's now: when it cannot be freed (a failing disk, another
    // program's change to the FAT) its clusters are lost, and the file is replaced all the same.
    FatEdit freed;
    bool linked = true;
    for (const uint32_t c : *old_chain) linked = linked && fat_set(v, freed, c, 0);
    if (linked && !freed.empty()) fat_commit(v, freed);
    v.fault = FatFault::none;
    return FatReplace::replaced;
}

bool fat_truncate(FatVolume& volume, FatEntry& file, uint32_t size, DosStamp stamp) {
    begin(volume);
    if (!volume.device->writable) return failed(volume, FatFault::read_only, false);
    if (size >= file.size) return true;
    const auto clusters = chain(volume, file.first_cluster);
    if (!clusters) return false;
    const size_t keep = static_cast<size_t>((uint64_t{size} + volume.cluster_bytes - 1) / volume.cluster_bytes);
    FatEntry updated = file;
    updated.size = size;
    updated.attributes |= ATTR_ARCHIVE;
    if (keep == 0) updated.first_cluster = 0;
    if (!store_entry(volume, updated, stamp) || !device_flush(*volume.device)) return failed(volume, FatFault::io, false);
    file = updated;
    FatEdit edit;
    for (size_t i = keep; i < clusters->size(); ++i)
        if (!fat_set(volume, edit, (*clusters)[i], 0)) return false;
    if (keep > 0 && keep < clusters->size() && !fat_set(volume, edit, (*clusters)[keep - 1], end_mark(volume)))
        return false;
    return fat_commit(volume, edit);
}

std::optional<FatEntry> fat_create(FatVolume& volume, uint32_t folder, std::string_view name) {
    begin(volume);
    const auto field = name_field(name);
    if (!field) return failed(volume, FatFault::bad_name, std::nullopt);
    if (!volume.device->writable) return failed(volume, FatFault::read_only, std::nullopt);
    std::optional<uint64_t> slot;
    if (!for_each_slot(volume, folder, [&](uint64_t at, const uint8_t* e) {
            if ((e[0] == 0 || e[0] == FREE_MARK) && !volume.reserved_entries.count(at)) slot = at;
            return !slot;
        }))
        return std::nullopt;
    if (!slot) {
        if (folder == ROOT) return failed(volume, FatFault::full, std::nullopt);
        // A full subfolder grows by one zeroed cluster: its bytes first, then the FAT.
        const auto clusters = chain(volume, folder);
        const auto added = free_clusters(volume, 1);
        if (!clusters || !added) return std::nullopt;
        const std::vector<uint8_t> zeros(volume.cluster_bytes, 0);
        FatEdit edit;
        if (!device_write(*volume.device, cluster_at(volume, added->front()), zeros.data(), zeros.size()) ||
            !device_flush(*volume.device) || !link(volume, edit, *clusters, *added) || !fat_commit(volume, edit))
            return failed(volume, FatFault::io, std::nullopt);
        slot = cluster_at(volume, added->front());
    }
    FatEntry f;
    f.name = folded(*field);
    f.attributes = ATTR_ARCHIVE;
    f.entry_offset = *slot;
    f.written = false;
    volume.reserved_entries.insert(*slot);
    return f;
}

bool fat_store_entry(FatVolume& volume, FatEntry& file, DosStamp stamp) {
    begin(volume);
    return store_entry(volume, file, stamp);
}

}  // namespace pc98::disk
