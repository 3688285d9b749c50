/*
 * Turns the program's idle hint into a sleep time, counting ticks from the machine's clock in
 * milliseconds.
 */
#include "hosts/common/idle_wait.h"

#include "hosts/common/ticks.h"
#include "pc98/interrupts.h"

namespace host {

int idle_sleep_ms(const pc98::IdleHint& hint, uint64_t now_ms) {
    switch (hint.kind) {
    case pc98::IdleHint::no_tick: return SLEEP_UNTIL_INPUT;
    case pc98::IdleHint::at_tick: {
        const uint64_t due = now_ms * pc98::TIMER_HZ / 1000;   // ticks fallen due by now
        // ms_to_tick takes ticks ahead; testing first keeps the unsigned subtraction from
        // wrapping.
        return hint.tick <= due ? 0 : static_cast<int>(ms_to_tick(now_ms, hint.tick - due));
    }
    case pc98::IdleHint::none_given: break;
    }
    return static_cast<int>(ms_to_tick(now_ms, IDLE_FALLBACK_TICKS));
}

}  // namespace host
