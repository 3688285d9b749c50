// The expanded memory (EMS) driver reached through INT 67h: AH=40h status, 42h
// unallocated pages, 43h allocate, 44h map, 45h free, AX=5800h/5801h the mappable
// physical page array. Its device header, with "EMMXXXX0" at offset 000Ah, lies at the
// segment of vector 67h. Pages are 16 KB; a page frame segment resolves to the logical
// page mapped there at that moment (mapping only moves a pointer), or to a scratch page
// when nothing is mapped.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace pc98 {

constexpr uint16_t EMS_PAGE_BYTES = 16384;
constexpr uint16_t EMS_DRIVER_SEGMENT = 0x0D80;   // where the driver sits in low memory

// Status codes in AH.
constexpr uint8_t EMS_OK = 0x00;
constexpr uint8_t EMS_NO_DRIVER = 0x80;          // no driver behind the vector
constexpr uint8_t EMS_BAD_HANDLE = 0x83;
constexpr uint8_t EMS_NO_HANDLES = 0x85;
constexpr uint8_t EMS_TOO_MANY_PAGES = 0x87;     // more than the driver has at all
constexpr uint8_t EMS_TOO_FEW_FREE = 0x88;       // more than are unallocated
constexpr uint8_t EMS_ZERO_PAGES = 0x89;
constexpr uint8_t EMS_BAD_LOGICAL = 0x8A;
constexpr uint8_t EMS_BAD_PHYSICAL = 0x8B;

struct EmsDriver {
    // One logical page of EMS_PAGE_BYTES where it lies.
    struct Page {
        std::unique_ptr<uint8_t[]> bytes;
        uint8_t* data() const { return bytes.get(); }
    };
    struct Frame {
        uint16_t segment;
        uint16_t physical;          // physical page number
        uint8_t* mapped = nullptr;  // logical page shown there; nullptr: the scratch page
    };
    bool installed = true;
    uint16_t total_pages = 256;
    uint16_t free_pages = 256;
    // Pages of each handle, indexed by handle (0 .. 255); a handle not given out has none.
    std::vector<std::vector<Page>> handles = std::vector<std::vector<Page>>(256);
    std::vector<Page> spare;     // pages freed, their memory kept for the next allocation
    std::vector<Frame> frames;   // conventional segments first, then four at C000h+
    std::vector<uint8_t> device_header = std::vector<uint8_t>(65536);  // its whole segment
    std::array<uint8_t, EMS_PAGE_BYTES> unmapped = {};

    void install(uint16_t pages);   // pages 0: no driver

    // Pages zero-filled but for the first `overwritten` bytes of each before the last and
    // `last_overwritten` of the last, left to a caller that writes them before reading.
    uint8_t allocate(uint16_t pages, uint16_t& handle, uint16_t overwritten = 0,
                     uint16_t last_overwritten = 0);
    uint8_t map(uint8_t physical, uint16_t logical, uint16_t handle);  // logical FFFFh unmaps
    uint8_t release(uint16_t handle);
    uint8_t* frame_memory(uint16_t segment);   // nullptr when not a frame
    size_t handles_open() const;               // handles given out and not freed
};

}  // namespace pc98
