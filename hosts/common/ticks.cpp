#include "hosts/common/ticks.h"

#include "pc98/interrupts.h"

namespace host {

uint64_t ms_to_next_tick(uint64_t now_ms) { return ms_to_tick(now_ms, 1); }

uint64_t ms_to_tick(uint64_t now_ms, uint64_t ticks) {
    // Tick k falls due at the first millisecond m with m * 120 / 1000 >= k.
    uint64_t next_tick = now_ms * pc98::TIMER_HZ / 1000 + ticks;
    uint64_t due = (next_tick * 1000 + pc98::TIMER_HZ - 1) / pc98::TIMER_HZ;
    return due > now_ms ? due - now_ms : 1;
}

}  // namespace host
