// The interrupt vector table and the mouse interface timer: vector 15h fires at 120 Hz
// of the machine's clock, through whatever handler is installed there, delivered only
// at the program's calls into the machine (INT 21h AH=25h/35h set and get vectors; CLI
// and STI disable and enable delivery). While disabled, due ticks wait and are all
// delivered once interrupts are enabled again; a handler is never re-entered.
// The machine's own vector 15h handler (the BIOS one) counts its calls.
#pragma once

#include <array>
#include <cstdint>

#include "pc98/pc98.h"

namespace pc98 {

constexpr uint32_t TIMER_HZ = 120;
constexpr uint8_t MOUSE_TIMER_VECTOR = 0x15;
constexpr uint16_t BIOS_SEGMENT = 0xFD80;   // where the machine's own handlers live

struct Interrupts {
    std::array<Vector, 256> vectors = {};
    bool enabled = true;
    bool in_handler = false;
    uint64_t ticks_delivered = 0;   // timer interrupts delivered since power-on
    uint64_t bios_15h_calls = 0;    // calls that reached the machine's own handler

    Interrupts();   // vector 15h points at the machine's own handler
    // Delivers every tick due by `now_ms` (when enabled and not inside a handler).
    void deliver(uint64_t now_ms) {
        if (ticks_delivered < now_ms * TIMER_HZ / 1000 && enabled && !in_handler)
            deliver_due(now_ms);
    }

private:
    void deliver_due(uint64_t now_ms);
};

// The machine's own handler of vector 15h (the BIOS's): it only counts.
void bios_timer_handler();

}  // namespace pc98
