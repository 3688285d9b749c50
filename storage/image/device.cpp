#include "storage/image/device.h"

#include "storage/image/formats.h"
#include "storage/image/operation.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>

namespace pc98::disk {

namespace {

// Exactly n bytes read at a file offset.
bool read_whole(int fd, uint8_t* out, size_t n, uint64_t offset) {
    return read_at(fd, out, n, offset) == static_cast<int64_t>(n);
}

// Visits the pieces of disk bytes [offset, offset + n), one per sector touched:
// f(sector, file offset of the piece or NO_SECTOR for a sector the image lacks, index
// into the caller's buffer, length, offset in the sector). False when the range leaves
// the disk, or when f says so.
template <typename F>
bool for_each_range(const Layout& layout, uint64_t offset, size_t n, F f) {
    const uint64_t size = layout.sector_size;
    if (offset > layout.sector_count * size || n > layout.sector_count * size - offset) return false;
    if (layout.sector_offsets.empty()) return f(uint64_t{0}, layout.data_offset + offset, size_t{0}, n, uint64_t{0});
    size_t done = 0;
    while (done < n) {
        const uint64_t at = offset + done, sector = at / size;
        const uint64_t base = layout.sector_offsets[sector];
        const size_t piece = static_cast<size_t>(std::min<uint64_t>(size - at % size, n - done));
        if (!f(sector, base == NO_SECTOR ? NO_SECTOR : base + at % size, done, piece, at % size)) return false;
        done += piece;
    }
    return true;
}

// Reads n bytes at a file offset; what lies past the file's end reads as zeros.
bool read_growing(int fd, uint8_t* out, size_t n, uint64_t offset) {
    const int64_t r = read_at(fd, out, n, offset);
    if (r < 0) return false;
    std::memset(out + r, 0, n - static_cast<size_t>(r));
    return true;
}

// The descriptor that writes into the image, opened on the first write since the last
// flush; -1 when the file cannot be opened for writing or is no longer the one read.
int writing_fd(SectorDevice& device) {
    if (device.writer.fd() >= 0) return device.writer.fd();
    std::string why;
    HostFile writer = open_for_writing(device.path, why);
    if (writer.fd() < 0 || !same_file(device.file.fd(), writer.fd())) return -1;
    device.writer = std::move(writer);
    return device.writer.fd();
}

uint32_t copies_of(const Layout& layout, uint64_t sector) {
    const auto it = layout.retry_copies.find(sector);
    return it == layout.retry_copies.end() ? 0 : it->second;
}

// Stores a sector the image only names by its fill byte: the whole sector (the fill with
// `piece` put in at `within`) at the file's end, made durable before the entry points to
// it, so that a crash leaves the sector as it read before. The offset goes first, one
// write: with it the sector reads as stored whatever the fill byte says, which is then
// set to FFh as writers of the format leave a stored sector's.
bool store_filled(SectorDevice& device, uint64_t sector, const uint8_t* piece, size_t n, uint64_t within) {
    Layout& layout = device.layout;
    const auto it = layout.filled.find(sector);
    if (it == layout.filled.end()) return false;
    uint64_t at;
    if (!file_size(device.file.fd(), at)) return false;
    if (at + layout.sector_size > UINT32_MAX) return false;
    std::vector<uint8_t> data(layout.sector_size, it->second.fill);
    std::copy(piece, piece + n, data.begin() + static_cast<ptrdiff_t>(within));
    uint8_t entry[8] = {0xFF};
    put_le32(entry + 4, static_cast<uint32_t>(at));
    if (writing_fd(device) < 0 || !write_at(device.writer.fd(), data.data(), data.size(), at) ||
        !device_flush(device))
        return false;
    const int fd = writing_fd(device);
    if (fd < 0 || !write_at(fd, entry + 4, 4, it->second.entry + 8)) return false;
    const uint64_t fill_at = it->second.entry + 4;
    layout.sector_offsets[sector] = at;
    layout.filled.erase(it);
    return write_at(fd, entry, 1, fill_at);
}

bool layout_fits(const Layout& layout, uint64_t file_size) {
    const uint64_t size = layout.sector_size;
    if (layout.sector_count == 0 || !valid_sector_size(layout.sector_size)) return false;
    if (layout.grows) return layout.sector_offsets.empty() && layout.data_offset <= file_size;
    if (layout.sector_offsets.empty())
        return layout.data_offset <= file_size &&
               layout.sector_count <= (file_size - layout.data_offset) / size;
    if (layout.sector_offsets.size() != layout.sector_count) return false;
    for (uint64_t n = 0; n < layout.sector_count; ++n) {
        const uint64_t at = layout.sector_offsets[n], bytes = size * (1 + uint64_t{copies_of(layout, n)});
        if (at != NO_SECTOR && (at > file_size || bytes > file_size - at)) return false;
    }
    return true;
}

}  // namespace

bool valid_sector_size(uint32_t size) { return size >= 128 && size <= 4096 && (size & (size - 1)) == 0; }

bool ImageFile::read(uint64_t offset, void* out, size_t n) const {
    if (offset > size || n > size - offset) return false;
    auto* bytes = static_cast<uint8_t*>(out);
    const size_t held = offset < head.size() ? static_cast<size_t>(std::min<uint64_t>(n, head.size() - offset)) : 0;
    std::copy_n(head.data() + offset, held, bytes);
    if (held == n) return true;
    report_device_access({DeviceAccess::probe, 0, offset + held, n - held});
    return read_whole(fd, bytes + held, n - held, offset + held);
}

std::optional<SectorDevice> open_image(const std::string& path, uint32_t disk, std::string& error) {
    // A FIFO or device under the name does not hold the open up (it is no regular file,
    // and refused below).
    std::string why;
    HostFile opened = open_without_waiting(path, why);
    if (opened.fd() < 0) {
        error = "cannot open the image: " + why;
        return std::nullopt;
    }
    const int fd = opened.fd();
    SectorDevice device;
    device.file = std::move(opened);
    device.path = path;
    // Whether a write could open it, asked without opening it for writing: that waits
    // for the first write.
    device.writable = may_write(path);
    uint64_t size;
    if (!is_regular_file(fd) || !file_size(fd, size)) {
        error = "not a regular file";
        return std::nullopt;
    }

    ImageFile file{fd, size, {}};
    file.head.resize(static_cast<size_t>(std::min<uint64_t>(file.size, PROBE_HEAD)));
    report_device_access({DeviceAccess::head, 0, 0, file.head.size()});
    errno = 0;
    if (!read_whole(fd, file.head.data(), file.head.size(), 0)) {
        error = std::string("cannot read the image: ") + std::strerror(errno == 0 ? EIO : errno);
        return std::nullopt;
    }
    Probe probe = probe_image(file, disk);
    if (!probe.recognised()) {
        error = unknown_format_error();
        return std::nullopt;
    }
    if (!probe.layout) {
        error = probe.error;
        return std::nullopt;
    }
    if (disk != 1 && probe.layout->format != "D88") {
        error = probe.layout->format + " image holds one disk only";
        return std::nullopt;
    }
    if (!layout_fits(*probe.layout, file.size)) {
        error = probe.layout->format + " image: sectors lie outside the file";
        return std::nullopt;
    }
    if (const std::string fault = extent_fault(std::move(probe.layout->extents), file.size); !fault.empty()) {
        error = probe.layout->format + " image: " + fault;
        return std::nullopt;
    }
    probe.layout->extents = {};
    device.layout = std::move(*probe.layout);
    if (device.layout.write_protected) device.writable = false;
    return device;
}

bool device_read_file(const SectorDevice& device, uint64_t offset, void* out, size_t n) {
    auto* bytes = static_cast<uint8_t*>(out);
    const Layout& layout = device.layout;
    return for_each_range(layout, offset, n, [&](uint64_t sector, uint64_t at, size_t index, size_t piece, uint64_t) {
        if (at != NO_SECTOR && layout.grows) return read_growing(device.file.fd(), bytes + index, piece, at);
        if (at != NO_SECTOR) return read_whole(device.file.fd(), bytes + index, piece, at);
        const auto filled = layout.filled.find(sector);
        if (filled == layout.filled.end()) return false;
        std::fill(bytes + index, bytes + index + piece, filled->second.fill);
        return true;
    });
}

namespace {

// A growing file reaches past the sectors a write touches, and ends on a sector's end
// (readers of such images fail a short last sector): what it gains reads as zeros, as
// the bytes past its end read before.
bool grow_to_sectors(SectorDevice& device, uint64_t offset, size_t n) {
    const Layout& layout = device.layout;
    uint64_t now;
    if (!file_size(device.file.fd(), now)) return false;
    const uint64_t size = layout.sector_size;
    const uint64_t stored = now > layout.data_offset ? now - layout.data_offset : 0;
    const uint64_t want = layout.data_offset + std::min(layout.sector_count * size,
                                                        std::max((offset + n + size - 1) / size, (stored + size - 1) / size) * size);
    if (want <= now) return true;
    const int fd = writing_fd(device);
    return fd >= 0 && set_file_size(fd, want);
}

}  // namespace

bool device_write_file(SectorDevice& device, uint64_t offset, const void* data, size_t n) {
    device.error = 0;
    if (!device.writable) return false;
    if (device.fail_countdown > 1) --device.fail_countdown;
    else if (device.fail_countdown == 1) {
        device.error = EIO;
        return false;
    }
    errno = 0;
    const auto* bytes = static_cast<const uint8_t*>(data);
    const uint64_t size = device.layout.sector_size;
    const bool grown = !device.layout.grows || offset > device.layout.sector_count * size ||
                       n > device.layout.sector_count * size - offset || grow_to_sectors(device, offset, n);
    const bool written = grown && for_each_range(device.layout, offset, n, [&](uint64_t sector, uint64_t at, size_t index, size_t piece,
                                                        uint64_t within) {
        if (at == NO_SECTOR) return store_filled(device, sector, bytes + index, piece, within);
        const uint32_t copies = device.layout.sector_offsets.empty() ? 0 : copies_of(device.layout, sector);
        const int fd = writing_fd(device);
        if (fd < 0) return false;
        for (uint32_t copy = 0; copy <= copies; ++copy)
            if (!write_at(fd, bytes + index, piece, at + copy * size)) return false;
        return true;
    });
    if (!written) device.error = errno;
    return written;
}

namespace {

std::string extent_name(const Layout::Extent& e) {
    const std::string sector = "sector C" + std::to_string(e.cylinder) + " H" + std::to_string(e.head) + " R" +
                               std::to_string(e.record);
    switch (e.kind) {
    case Layout::Extent::header: return "the header";
    case Layout::Extent::id: return "the ID of " + sector;
    case Layout::Extent::data: return "the data of " + sector;
    case Layout::Extent::special: return "a special record of track " + std::to_string(e.cylinder);
    }
    return {};
}

}  // namespace

std::string extent_fault(std::vector<Layout::Extent> extents, uint64_t file_size) {
    for (const Layout::Extent& e : extents)
        if (e.at > file_size || e.bytes > file_size - e.at) return extent_name(e) + " reaches past the file's end";
    std::sort(extents.begin(), extents.end(), [](const Layout::Extent& a, const Layout::Extent& b) {
        return a.at != b.at ? a.at < b.at : a.bytes > b.bytes;
    });
    // The extent reaching furthest so far: the next must start at its end or after.
    const Layout::Extent* reach = nullptr;
    for (const Layout::Extent& e : extents) {
        if (e.bytes == 0) continue;
        if (reach && e.at < reach->at + reach->bytes) return extent_name(*reach) + " and " + extent_name(e) + " overlap";
        if (!reach || e.at + e.bytes > reach->at + reach->bytes) reach = &e;
    }
    return {};
}

Probe linear_layout(const std::string& format, const ImageFile& file, uint64_t header, uint32_t sector_size,
                    Geometry g, bool floppy, bool grows) {
    if (g.cylinders == 0 || g.heads == 0 || g.sectors == 0 || g.cylinders > 65535 || g.heads > 255 || g.sectors > 255)
        return {std::nullopt, format + " header: impossible geometry " + std::to_string(g.cylinders) + "x" +
                                  std::to_string(g.heads) + "x" + std::to_string(g.sectors)};
    const uint64_t bytes = uint64_t{g.cylinders} * g.heads * g.sectors * sector_size;
    if (!grows && header + bytes > file.size)
        return {std::nullopt, format + " image truncated: " + std::to_string(header + bytes) + " bytes expected, " +
                                  std::to_string(file.size) + " present"};
    Layout layout;
    layout.format = format;
    layout.floppy = floppy;
    layout.sector_size = sector_size;
    layout.geometry = g;
    layout.sector_count = bytes / sector_size;
    layout.data_offset = header;
    layout.grows = grows;
    return Probe{layout, {}};
}

std::optional<Layout> layout_from_ids(const std::string& format, const std::vector<SectorId>& ids,
                                      uint32_t heads) {
    uint32_t size = 0, per_track = 0, cylinders = 0;
    for (const SectorId& id : ids)
        if (id.cylinder == 0 && id.head == 0 && id.record == 1) size = id.size;
    if (!valid_sector_size(size) || heads == 0 || heads > 2) return std::nullopt;
    for (const SectorId& id : ids) {
        if (id.size != size || id.head >= heads || id.record == 0 || id.cylinder > 255) continue;
        if (id.cylinder == 0 && id.head == 0) per_track = std::max(per_track, id.record);
        cylinders = std::max(cylinders, id.cylinder + 1);
    }
    Layout layout;
    layout.format = format;
    layout.floppy = true;
    layout.sector_size = size;
    layout.geometry = {cylinders, heads, per_track};
    layout.sector_count = uint64_t{cylinders} * heads * per_track;
    layout.sector_offsets.assign(layout.sector_count, NO_SECTOR);
    for (const SectorId& id : ids) {
        if (id.size != size || id.head >= heads || id.record == 0 || id.record > per_track ||
            id.cylinder >= cylinders)
            continue;
        layout.sector_offsets[(id.cylinder * heads + id.head) * per_track + id.record - 1] = id.offset;
    }
    return layout;
}

bool device_flush(SectorDevice& device) {
    if (device.writer.fd() < 0) return true;   // nothing written since the last flush
    const bool flushed = flush_data(device.writer.fd());
    const int error = flushed ? 0 : errno;
    device.error = error;
    // Closed even when the flush failed, which fails the save that asked for it.
    const bool closed = device.writer.close() == 0;
    errno = error;
    return flushed && closed;
}

}  // namespace pc98::disk
