// EMS detection: the driver's device name, its status, and four physical pages at
// C000h or above for the mapping slots.
#include <cstring>

#include "pc98/pc98.h"
#include "wm/wm.h"

namespace {

constexpr uint8_t EMS_DEVICE_NAME[8] = {'E', 'M', 'M', 'X', 'X', 'X', 'X', '0'};
constexpr uint16_t NAME_OFFSET = 0x000A;
constexpr uint16_t LOWEST_FRAME_SEGMENT = 0xC000;
constexpr int PAGES_WANTED = 4;

}  // namespace

// Returns 1 only when four pages qualify; with fewer it returns 0, though ems_page_table already
// holds those found.
uint16_t ems_detect() {
    const pc98::Vector vector = pc98::get_vector(0x67);
    const uint8_t* header = pc98::segment(vector.segment);
    // The name is looked for in the handler's segment, whatever the vector's offset, and before
    // any EMS call, since without a driver interrupt 67h may lead nowhere.
    if (std::memcmp(header + NAME_OFFSET, EMS_DEVICE_NAME, sizeof EMS_DEVICE_NAME) != 0)
        return 0;
    if (pc98::ems_get_status() != 0) return 0;

    const uint16_t count = pc98::ems_mappable_count().value;
    // Four bytes an entry: a segment word, then its physical page number, so entry 3 is words 6
    // and 7.
    auto* entries = static_cast<uint16_t*>(pc98::dos_alloc(size_t{count} * 4));
    if (entries == nullptr) return 0;
    if (pc98::ems_mappable_array(entries) != 0) {
        pc98::dos_free(entries);
        return 0;
    }
    int found = 0;
    for (uint16_t i = 0; i < count && found < PAGES_WANTED; ++i) {
        const uint16_t seg = entries[2 * i];
        if (seg < LOWEST_FRAME_SEGMENT) continue;
        ems_page_table[found][0] = seg;
        ems_page_table[found][1] = entries[2 * i + 1];
        ++found;
    }
    pc98::dos_free(entries);
    return found == PAGES_WANTED ? 1 : 0;
}
