#include "storage/image/operation.h"

#include <algorithm>
#include <atomic>

namespace pc98::disk {

namespace {

DeviceAccessHook& access_hook() {
    static DeviceAccessHook hook;
    return hook;
}

std::atomic<uint64_t> last_serial{0};

uint64_t serial_of(const SectorDevice& device) { return device.copies.depth == 0 ? 0 : device.copies.serial; }

// Calls f(sector, index into the bytes, length, offset in the sector) for each sector
// that bytes [offset, offset + n) of the device touch.
template <typename F>
void each_sector_piece(const SectorDevice& device, uint64_t offset, size_t n, F f) {
    const uint64_t size = device.layout.sector_size;
    for (size_t done = 0; done < n;) {
        const uint64_t at = offset + done;
        const size_t piece = static_cast<size_t>(std::min<uint64_t>(size - at % size, n - done));
        f(at / size, done, piece, static_cast<size_t>(at % size));
        done += piece;
    }
}

// The operation's copy of a sector, or null when it has none.
uint8_t* copy_of(const SectorDevice& device, uint64_t sector) {
    const auto it = device.copies.sectors.find(sector);
    return it == device.copies.sectors.end() ? nullptr : it->second.data();
}

// The copies of the sectors that bytes [offset, offset + n) touch take those bytes.
void patch_copies(const SectorDevice& device, uint64_t offset, const uint8_t* bytes, size_t n) {
    each_sector_piece(device, offset, n, [&](uint64_t sector, size_t index, size_t piece, size_t within) {
        if (uint8_t* copy = copy_of(device, sector)) std::copy_n(bytes + index, piece, copy + within);
    });
}

}  // namespace

DeviceOperation::DeviceOperation(SectorDevice& device) : device_(device) {
    if (device_.copies.depth++ == 0) device_.copies.serial = ++last_serial;
}

DeviceOperation::~DeviceOperation() {
    if (--device_.copies.depth == 0) device_.copies.sectors.clear();
}

void set_device_access_hook(DeviceAccessHook hook) { access_hook() = std::move(hook); }

void report_device_access(const DeviceAccess& access) {
    if (access_hook()) access_hook()(access);
}

bool device_read(const SectorDevice& device, uint64_t offset, void* out, size_t n) {
    OperationCopies& copies = device.copies;
    if (copies.depth == 0 || n == 0) {
        if (n != 0) report_device_access({DeviceAccess::outside, 0, offset, n});
        return device_read_file(device, offset, out, n);
    }
    const uint64_t size = device.layout.sector_size, disk = device.layout.sector_count * size;
    if (offset > disk || n > disk - offset) return false;
    // Each run of sectors not read yet comes in one read of the file.
    const uint64_t last = (offset + n - 1) / size;
    for (uint64_t sector = offset / size; sector <= last;) {
        if (copy_of(device, sector)) {
            ++sector;
            continue;
        }
        uint64_t end = sector + 1;
        while (end <= last && !copy_of(device, end)) ++end;
        // Read straight into the caller's buffer when the run lies inside it.
        const uint64_t from = sector * size, bytes = (end - sector) * size;
        std::vector<uint8_t> apart;
        if (from < offset || from + bytes > offset + n) apart.resize(bytes);
        uint8_t* run = apart.empty() ? static_cast<uint8_t*>(out) + (from - offset) : apart.data();
        report_device_access({DeviceAccess::load, copies.serial, from, bytes});
        if (!device_read_file(device, from, run, bytes)) return false;
        for (uint64_t s = sector; s < end; ++s)
            copies.sectors.emplace(s, std::vector<uint8_t>(run + (s - sector) * size, run + (s - sector + 1) * size));
        sector = end;
    }
    auto* bytes = static_cast<uint8_t*>(out);
    each_sector_piece(device, offset, n, [&](uint64_t sector, size_t index, size_t piece, size_t within) {
        std::copy_n(copy_of(device, sector) + within, piece, bytes + index);
    });
    return true;
}

bool device_read_fresh(const SectorDevice& device, uint64_t offset, void* out, size_t n) {
    report_device_access({DeviceAccess::fresh, serial_of(device), offset, n});
    if (!device_read_file(device, offset, out, n)) return false;
    if (device.copies.depth != 0) patch_copies(device, offset, static_cast<const uint8_t*>(out), n);
    return true;
}

bool device_write(SectorDevice& device, uint64_t offset, const void* data, size_t n) {
    report_device_access({DeviceAccess::write, serial_of(device), offset, n});
    const bool written = device_write_file(device, offset, data, n);
    if (device.copies.depth == 0) return written;
    if (written) {
        patch_copies(device, offset, static_cast<const uint8_t*>(data), n);
    } else if (offset < device.layout.sector_count * device.layout.sector_size) {
        const uint64_t room = device.layout.sector_count * device.layout.sector_size - offset;
        each_sector_piece(device, offset, static_cast<size_t>(std::min<uint64_t>(n, room)),
                          [&](uint64_t sector, size_t, size_t, size_t) { device.copies.sectors.erase(sector); });
    }
    return written;
}

}  // namespace pc98::disk
