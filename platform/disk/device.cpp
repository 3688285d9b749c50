/*
 * Opens a disk image and gives access to it by disk byte offset, whatever the file's format.
 * open_image asks the format probes in turn for a layout, which tells where each sector lies in
 * the file, and checks that layout against the file before handing out the device. device_read and
 * device_write then translate every request through the layout into host reads and writes.
 * linear_layout and layout_from_ids build layouts for probes, the first for consecutive sectors,
 * the second from a list of sector IDs.
 */
#include "platform/disk/device.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>

namespace pc98::disk {

namespace {

// One host read or write of n bytes at a file offset, retried when interrupted.
template <typename Io, typename Buffer>
bool whole_io(Io io, int fd, Buffer* buffer, size_t n, uint64_t offset) {
    size_t done = 0;
    while (done < n) {
        const ssize_t r = io(fd, buffer + done, n - done, static_cast<off_t>(offset + done));
        if (r < 0 && errno == EINTR) continue;
        // Zero counts as failure too: a read has met the file's end, and trying again would loop
        // forever.
        if (r <= 0) return false;
        done += static_cast<size_t>(r);
    }
    return true;
}

// Visits the file ranges behind disk bytes [offset, offset + n): f(file offset, index
// into the caller's buffer, length). False when the range leaves the disk or touches a
// sector the image lacks.
template <typename F>
bool for_each_range(const Layout& layout, uint64_t offset, size_t n, F f) {
    const uint64_t size = layout.sector_size;
    // Subtracting instead of adding keeps offset + n from wrapping; the first test keeps the
    // subtraction from going below zero.
    if (offset > layout.sector_count * size || n > layout.sector_count * size - offset) return false;
    // Without an offset table the sectors are consecutive, so one call covers the whole range.
    if (layout.sector_offsets.empty()) return f(layout.data_offset + offset, size_t{0}, n);
    size_t done = 0;
    while (done < n) {
        const uint64_t at = offset + done;
        const uint64_t base = layout.sector_offsets[at / size];
        // Pieces before the missing sector have already been visited, so a failed write may have
        // changed part of the range.
        if (base == NO_SECTOR) return false;
        // A piece stops at the sector's end, as the next sector may lie anywhere. With 512-byte
        // sectors, 100 bytes at 1000 become 24 bytes from 488 in sector 1, then 76 from the start
        // of sector 2.
        const size_t piece = static_cast<size_t>(std::min<uint64_t>(size - at % size, n - done));
        if (!f(base + at % size, done, piece)) return false;
        done += piece;
    }
    return true;
}

// Reads n bytes at a file offset; what lies past the file's end reads as zeros.
bool read_growing(int fd, uint8_t* out, size_t n, uint64_t offset) {
    size_t done = 0;
    while (done < n) {
        const ssize_t r = ::pread(fd, out + done, n - done, static_cast<off_t>(offset + done));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return false;
        if (r == 0) {
            std::memset(out + done, 0, n - done);
            return true;
        }
        done += static_cast<size_t>(r);
    }
    return true;
}

bool layout_fits(const Layout& layout, uint64_t file_size) {
    const uint64_t size = layout.sector_size;
    if (layout.sector_count == 0 || !valid_sector_size(layout.sector_size)) return false;
    // A growing image may be shorter than its disk, so only the start of the data must lie within
    // the file.
    if (layout.grows) return layout.sector_offsets.empty() && layout.data_offset <= file_size;
    if (layout.sector_offsets.empty())
        return layout.data_offset <= file_size &&
               layout.sector_count <= (file_size - layout.data_offset) / size;
    // for_each_range indexes this table by sector number with no check of its own, so it needs
    // exactly one entry per sector.
    if (layout.sector_offsets.size() != layout.sector_count) return false;
    for (const uint64_t at : layout.sector_offsets)
        if (at != NO_SECTOR && (at > file_size || size > file_size - at)) return false;
    return true;
}

}  // namespace

// A power of two shares no bit with the number below it: 512 & 511 is 0, but 768 & 767 is 512.
bool valid_sector_size(uint32_t size) { return size >= 128 && size <= 4096 && (size & (size - 1)) == 0; }

bool ImageFile::read(uint64_t offset, void* out, size_t n) const {
    if (offset > size || n > size - offset) return false;
    return whole_io(::pread, fd, static_cast<uint8_t*>(out), n, offset);
}

std::optional<SectorDevice> open_image(const std::string& path, uint32_t disk, std::string& error) {
    int fd;
    do fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    const bool writable = fd >= 0;
    // Only a refusal of write access leads to a second, read-only try; other errors, such as a
    // missing file, are reported at once.
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM))
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = std::string("cannot open the image: ") + std::strerror(errno);
        return std::nullopt;
    }
    // The device owns the descriptor from here on, so each early return below closes it.
    SectorDevice device{HostFile(fd), writable, {}};
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = "not a regular file";
        return std::nullopt;
    }
    // The read-only attribute is the owner's missing write permission, even for root.
    if (!(st.st_mode & S_IWUSR)) device.writable = false;

    const ImageFile file{fd, static_cast<uint64_t>(st.st_size)};
    // The first probe to recognise the file decides. One that recognises its format but finds
    // damage ends the search as well, and its error is reported below.
    Probe probe = probe_nhd(file);
    if (!probe.recognised()) probe = probe_nfd(file);
    if (!probe.recognised()) probe = probe_d88(file, disk);
    if (!probe.recognised()) probe = probe_vhd(file);
    if (!probe.recognised()) probe = probe_slh(file);
    if (!probe.recognised()) probe = probe_hdi(file);
    if (!probe.recognised()) probe = probe_thd(file);
    if (!probe.recognised()) probe = probe_raw(file);
    if (!probe.recognised()) {
        error = UNKNOWN_FORMAT;
        return std::nullopt;
    }
    if (!probe.layout) {
        error = probe.error;
        return std::nullopt;
    }
    // Only probe_d88 is given the disk number; for other formats anything but 1 is an error rather
    // than being ignored.
    if (disk != 1 && probe.layout->format != "D88") {
        error = probe.layout->format + " image holds one disk only";
        return std::nullopt;
    }
    if (!layout_fits(*probe.layout, file.size)) {
        error = probe.layout->format + " image: sectors lie outside the file";
        return std::nullopt;
    }
    device.layout = std::move(*probe.layout);
    // The image's own flag can only take write access away, never restore what the host file
    // denies.
    if (device.layout.write_protected) device.writable = false;
    return device;
}

bool device_read(const SectorDevice& device, uint64_t offset, void* out, size_t n) {
    auto* bytes = static_cast<uint8_t*>(out);
    return for_each_range(device.layout, offset, n, [&](uint64_t at, size_t index, size_t piece) {
        if (device.layout.grows) return read_growing(device.file.fd(), bytes + index, piece, at);
        return whole_io(::pread, device.file.fd(), bytes + index, piece, at);
    });
}

bool device_write(SectorDevice& device, uint64_t offset, const void* data, size_t n) {
    if (!device.writable) return false;
    // Counts down on writable devices only, and 0 means off. Set to 3, it lets two writes pass
    // this point, fails the third and is then off again.
    if (device.fail_countdown != 0 && --device.fail_countdown == 0) return false;
    const auto* bytes = static_cast<const uint8_t*>(data);
    return for_each_range(device.layout, offset, n, [&](uint64_t at, size_t index, size_t piece) {
        // On a growing image a write past the file's end extends the file, and any gap left before
        // it reads as zeros.
        return whole_io(::pwrite, device.file.fd(), bytes + index, piece, at);
    });
}

Probe linear_layout(const std::string& format, const ImageFile& file, uint64_t header, uint32_t sector_size,
                    Geometry g, bool floppy, bool grows) {
    if (g.cylinders == 0 || g.heads == 0 || g.sectors == 0 || g.cylinders > 65535 || g.heads > 255 || g.sectors > 255)
        return {std::nullopt, format + " header: impossible geometry " + std::to_string(g.cylinders) + "x" +
                                  std::to_string(g.heads) + "x" + std::to_string(g.sectors)};
    // Widened to 64 bits before multiplying, since the largest geometry allowed above passes 32
    // bits. 77 x 2 x 8 sectors of 1024 bytes make 1261568.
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
    // The first sector of the disk sets the sector size for all. Without it the size stays 0 and
    // is refused below.
    for (const SectorId& id : ids)
        if (id.cylinder == 0 && id.head == 0 && id.record == 1) size = id.size;
    if (!valid_sector_size(size) || heads == 0 || heads > 2) return std::nullopt;
    for (const SectorId& id : ids) {
        if (id.size != size || id.head >= heads || id.record == 0 || id.cylinder > 255) continue;
        // The highest record on cylinder 0, head 0 sets the track length for the whole disk. It is
        // at least 1, as the sector that gave the size passes the filter above.
        if (id.cylinder == 0 && id.head == 0) per_track = std::max(per_track, id.record);
        cylinders = std::max(cylinders, id.cylinder + 1);
    }
    Layout layout;
    layout.format = format;
    layout.floppy = true;
    layout.sector_size = size;
    layout.geometry = {cylinders, heads, per_track};
    layout.sector_count = uint64_t{cylinders} * heads * per_track;
    // Slots that no ID fills stay marked as missing, and access to them fails.
    layout.sector_offsets.assign(layout.sector_count, NO_SECTOR);
    for (const SectorId& id : ids) {
        // Sectors that do not fit the uniform geometry, such as records beyond the first track's
        // length, are left out.
        if (id.size != size || id.head >= heads || id.record == 0 || id.record > per_track ||
            id.cylinder >= cylinders)
            continue;
        // With 2 heads and 8 sectors a track, cylinder 1, head 0, record 3 is sector (1 * 2 + 0) *
        // 8 + 3 - 1 = 18. When an ID occurs twice, the later one wins.
        layout.sector_offsets[(id.cylinder * heads + id.head) * per_track + id.record - 1] = id.offset;
    }
    return layout;
}

bool device_flush(SectorDevice& device) {
    int r;
    do r = ::fdatasync(device.file.fd());
    while (r != 0 && errno == EINTR);
    return r == 0;
}

// Cylinders are 0 throughout: an entry gives heads and sectors only, and needs a cylinder count
// before linear_layout accepts it.
const Geometry COMMON_GEOMETRIES[] = {
    {0, 8, 17}, {0, 8, 33}, {0, 16, 63}, {0, 8, 32}, {0, 4, 17},  {0, 6, 17},
    {0, 15, 17}, {0, 16, 17}, {0, 15, 63}, {0, 8, 25}, {0, 4, 33}, {0, 16, 32},
};
const size_t COMMON_GEOMETRY_COUNT = std::size(COMMON_GEOMETRIES);

}  // namespace pc98::disk
