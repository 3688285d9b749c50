#include "pc98/ems_driver.h"

#include <algorithm>
#include <cstring>

#include "pc98/machine.h"

namespace pc98 {

namespace {

constexpr uint16_t MAX_HANDLE = 255;
constexpr uint16_t UNMAP = 0xFFFF;

// The mappable array in address order: two conventional frames (mapped onto memory
// below the video area, as an EMS 4.0 driver does) and the page frame at C000h.
// Physical numbers follow the driver's numbering, the page frame first, so a caller
// must take them from the array rather than count entries.
constexpr EmsDriver::Frame FRAME_LAYOUT[] = {
    {0x9000, 4}, {0x9400, 5}, {0xC000, 0}, {0xC400, 1}, {0xC800, 2}, {0xCC00, 3},
};

}  // namespace

void EmsDriver::install(uint16_t pages) {
    installed = pages != 0;
    total_pages = free_pages = pages;
    for (std::vector<Page>& owned : handles) owned.clear();
    spare.clear();
    frames.assign(std::begin(FRAME_LAYOUT), std::end(FRAME_LAYOUT));
    std::fill(device_header.begin(), device_header.end(), uint8_t{0});
    if (installed) std::memcpy(device_header.data() + 0x0A, "EMMXXXX0", 8);
}

uint8_t EmsDriver::allocate(uint16_t pages, uint16_t& handle, uint16_t overwritten,
                            uint16_t last_overwritten) {
    if (pages == 0) return EMS_ZERO_PAGES;
    if (pages > total_pages) return EMS_TOO_MANY_PAGES;
    if (pages > free_pages) return EMS_TOO_FEW_FREE;
    // Handle 0 belongs to the operating system; the lowest free one is given out.
    uint16_t h = 1;
    while (h <= MAX_HANDLE && !handles[h].empty()) ++h;
    if (h > MAX_HANDLE) return EMS_NO_HANDLES;
    // Each page is cleared once where it lies, from the first byte the caller leaves.
    std::vector<Page>& owned = handles[h];
    owned.reserve(pages);
    for (uint16_t i = 0; i < pages; ++i) {
        const size_t left_alone =
            std::min<size_t>(i + 1 < pages ? overwritten : last_overwritten, EMS_PAGE_BYTES);
        if (spare.empty()) {
            owned.push_back(Page{std::unique_ptr<uint8_t[]>(new uint8_t[EMS_PAGE_BYTES])});
        } else {
            owned.push_back(std::move(spare.back()));
            spare.pop_back();
        }
        std::memset(owned.back().data() + left_alone, 0, EMS_PAGE_BYTES - left_alone);
    }
    free_pages = static_cast<uint16_t>(free_pages - pages);
    handle = h;
    return EMS_OK;
}

uint8_t EmsDriver::map(uint8_t physical, uint16_t logical, uint16_t handle) {
    if (handle > MAX_HANDLE || handles[handle].empty()) return EMS_BAD_HANDLE;
    const std::vector<Page>& owned = handles[handle];
    const auto frame = std::find_if(frames.begin(), frames.end(),
                                    [&](const Frame& f) { return f.physical == physical; });
    if (frame == frames.end()) return EMS_BAD_PHYSICAL;
    if (logical == UNMAP) {
        frame->mapped = nullptr;
        return EMS_OK;
    }
    if (logical >= owned.size()) return EMS_BAD_LOGICAL;
    frame->mapped = owned[logical].data();
    return EMS_OK;
}

uint8_t EmsDriver::release(uint16_t handle) {
    if (handle > MAX_HANDLE || handles[handle].empty()) return EMS_BAD_HANDLE;
    std::vector<Page>& owned = handles[handle];
    // Frames still showing a page of this handle show the scratch page from now on.
    for (Frame& f : frames) {
        for (Page& p : owned)
            if (f.mapped == p.data()) f.mapped = nullptr;
    }
    free_pages = static_cast<uint16_t>(free_pages + owned.size());
    for (Page& p : owned) spare.push_back(std::move(p));
    owned.clear();
    return EMS_OK;
}

size_t EmsDriver::handles_open() const {
    size_t open = 0;
    for (const std::vector<Page>& pages : handles) open += pages.empty() ? 0 : 1;
    return open;
}

uint8_t* EmsDriver::frame_memory(uint16_t segment) {
    for (Frame& f : frames)
        if (f.segment == segment) return f.mapped ? f.mapped : unmapped.data();
    return nullptr;
}

// INT 67h AH=40h
uint8_t ems_get_status() {
    Machine& m = machine();
    m.enter();
    return m.ems.installed ? EMS_OK : EMS_NO_DRIVER;
}

// INT 67h AH=42h: BX unallocated pages.
EmsResult ems_unallocated_pages() {
    Machine& m = machine();
    m.enter();
    if (!m.ems.installed) return EmsResult{EMS_NO_DRIVER, 0};
    return EmsResult{EMS_OK, m.ems.free_pages};
}

// INT 67h AH=43h: DX the new handle.
EmsResult ems_allocate(uint16_t pages, uint16_t overwritten, uint16_t last_overwritten) {
    Machine& m = machine();
    m.enter();
    if (!m.ems.installed) return EmsResult{EMS_NO_DRIVER, 0};
    uint16_t handle = 0;
    const uint8_t ah = m.ems.allocate(pages, handle, overwritten, last_overwritten);
    return EmsResult{ah, handle};
}

// INT 67h AH=44h
uint8_t ems_map(uint8_t physical, uint16_t logical, uint16_t handle) {
    Machine& m = machine();
    m.enter();
    if (!m.ems.installed) return EMS_NO_DRIVER;
    return m.ems.map(physical, logical, handle);
}

// INT 67h AH=45h
uint8_t ems_free(uint16_t handle) {
    Machine& m = machine();
    m.enter();
    if (!m.ems.installed) return EMS_NO_DRIVER;
    return m.ems.release(handle);
}

// INT 67h AX=5801h: CX entries in the mappable array.
EmsResult ems_mappable_count() {
    Machine& m = machine();
    m.enter();
    if (!m.ems.installed) return EmsResult{EMS_NO_DRIVER, 0};
    return EmsResult{EMS_OK, static_cast<uint16_t>(m.ems.frames.size())};
}

// INT 67h AX=5800h: ES:DI gets {segment, physical page} word pairs.
uint8_t ems_mappable_array(uint16_t* entries) {
    Machine& m = machine();
    m.enter();
    if (!m.ems.installed) return EMS_NO_DRIVER;
    for (const EmsDriver::Frame& f : m.ems.frames) {
        *entries++ = f.segment;
        *entries++ = f.physical;
    }
    return EMS_OK;
}

}  // namespace pc98
