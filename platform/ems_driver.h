// The expanded memory (EMS) driver reached through INT 67h: 40h status, 42h unallocated
// pages, 43h allocate, 44h map, 45h free, 5800h/5801h the mappable physical page array.
// Its device header, with "EMMXXXX0" at offset 000Ah, lies at the segment of vector 67h.
// Pages are 16 KB; a page frame segment resolves to the logical page mapped there.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <vector>

namespace pc98 {

constexpr uint16_t EMS_PAGE_BYTES = 16384;

struct EmsDriver {
    struct Frame {
        uint16_t segment;
        uint16_t physical;       // physical page number
        uint8_t* mapped = nullptr;  // logical page shown there, or the unmapped page
    };
    bool installed = true;
    uint16_t total_pages = 256;
    uint16_t free_pages = 256;
    std::map<uint16_t, std::vector<std::array<uint8_t, EMS_PAGE_BYTES>>> handles;
    std::vector<Frame> frames;   // conventional segments first, then four at C000h+
    std::array<uint8_t, 32> device_header = {};
    std::array<uint8_t, EMS_PAGE_BYTES> unmapped = {};
    uint16_t next_handle = 1;

    void install(uint16_t pages);   // pages 0: no driver
    uint8_t* frame_memory(uint16_t segment);   // nullptr when not a frame
};

}  // namespace pc98
