// The hosts' arithmetic of the machine's 120 Hz timer: how long until ticks fall due.
#pragma once

#include <cstdint>

namespace host {

// Milliseconds from `now_ms` until `ticks` more 120 Hz timer ticks have fallen due (at
// least 1): ms_to_tick(now, 1) is the time to the next tick.
uint64_t ms_to_tick(uint64_t now_ms, uint64_t ticks);
uint64_t ms_to_next_tick(uint64_t now_ms);

}  // namespace host
