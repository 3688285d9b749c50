// How long an interactive host may sleep while the program waits: until the timer tick
// the program said it needs next (idle_hint), for ever when it needs input only (input
// wakes the host), and, when the program said nothing, until a few ticks have fallen due,
// so that a wait that gives no word can never stall.
#pragma once

#include <cstdint>

#include "pc98/machine.h"

namespace host {

// When the program gave no word: the ticks a host lets fall due before it wakes.
constexpr uint64_t IDLE_FALLBACK_TICKS = 4;
constexpr int SLEEP_UNTIL_INPUT = -1;

// Milliseconds from `now_ms` (the machine's clock) to sleep, or SLEEP_UNTIL_INPUT.
int idle_sleep_ms(const pc98::IdleHint& hint, uint64_t now_ms);

}  // namespace host
