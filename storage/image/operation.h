// One operation on a disk image reads what it needs once. While a DeviceOperation lives
// on a device (one call of the image volume: a listing, a search, a read, a replace or a
// create, or the opening of the image), device_read takes each of the device's sectors
// from the file the first time one of its bytes is asked for, and from the operation's
// copy after that; device_write writes to the file and keeps the copies as the file now
// holds them (a write that fails drops the copies of the sectors it touched, as the file
// may hold part of it). The copies go when the operation ends, so that nothing read
// outlives it: other programs (an emulator, mtools) write into the image without asking,
// and the next operation reads the FAT and the folders afresh. Within an operation the
// checks that must see such a program's change (the FAT sectors and a directory entry,
// just before they are written) read the file itself (device_read_fresh), as do reads
// whose bytes are not needed again (the FAT's other copies), which are not kept.
// Operations nest: an inner one shares the outer one's copies and ends with it.
//
// Test hook: set_device_access_hook sees each access to an image file's bytes, so that
// tests can count the reads an operation makes.
#pragma once

#include <cstdint>
#include <functional>

#include "storage/image/device.h"

namespace pc98::disk {

class DeviceOperation {
public:
    explicit DeviceOperation(SectorDevice& device);
    ~DeviceOperation();
    DeviceOperation(const DeviceOperation&) = delete;
    DeviceOperation& operator=(const DeviceOperation&) = delete;

private:
    SectorDevice& device_;
};

// One access to an image file's bytes.
struct DeviceAccess {
    enum Kind : uint8_t {
        head,      // the file's first bytes, read once for all the format probes (file offsets)
        probe,     // a probe's read beyond them (file offsets)
        load,      // sectors an operation had not read yet (device offsets, whole sectors)
        fresh,     // a read past the copies (device_read_fresh: a check before a write, bytes not kept)
        outside,   // a read outside any operation (device offsets)
        write,     // a write (device offsets)
    } kind;
    uint64_t operation;   // the serial of the operation under way (from 1); 0 outside one
    uint64_t offset;
    uint64_t bytes;
};
using DeviceAccessHook = std::function<void(const DeviceAccess&)>;
// None by default; one for the whole process.
void set_device_access_hook(DeviceAccessHook hook);
void report_device_access(const DeviceAccess& access);   // for device.cpp

}  // namespace pc98::disk
