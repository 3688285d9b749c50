#include "pc98/interrupts.h"

#include "pc98/machine.h"

namespace pc98 {

void bios_timer_handler() { ++machine().interrupts.bios_15h_calls; }

Interrupts::Interrupts() {
    vectors[MOUSE_TIMER_VECTOR] = Vector{BIOS_SEGMENT, 0x0015, &bios_timer_handler};
}

void Interrupts::deliver_due(uint64_t now_ms) {
    const uint64_t due = now_ms * TIMER_HZ / 1000;
    // As on the CPU, a handler runs with interrupts disabled, and the flags it finds on
    // entry are back when it returns, whatever CLI or STI it did itself.
    struct Entry {
        Interrupts& ints;
        bool was_enabled;
        explicit Entry(Interrupts& i) : ints(i), was_enabled(i.enabled) {
            ints.in_handler = true;
            ints.enabled = false;
        }
        ~Entry() {
            ints.in_handler = false;
            ints.enabled = was_enabled;
        }
    };
    while (ticks_delivered < due) {
        ++ticks_delivered;
        const InterruptHandler handler = vectors[MOUSE_TIMER_VECTOR].handler;
        if (!handler) continue;
        Entry entry(*this);
        handler();
    }
}

// INT 21h AH=35h
Vector get_vector(uint8_t number) {
    Machine& m = machine();
    m.enter();
    return m.interrupts.vectors[number];
}

// INT 21h AH=25h
void set_vector(uint8_t number, Vector v) {
    Machine& m = machine();
    m.enter();
    m.interrupts.vectors[number] = v;
}

// PUSHF; CALL FAR: a handler chaining to the one it replaced. Not a call into the
// machine: nothing is delivered here.
void call_handler(const Vector& v) {
    if (v.handler) v.handler();
}

// CLI: ticks due before it are still delivered.
void disable_interrupts() {
    Machine& m = machine();
    m.enter();
    m.interrupts.enabled = false;
}

// STI: what waited while disabled is delivered now.
void enable_interrupts() {
    Machine& m = machine();
    m.interrupts.enabled = true;
    m.enter();
}

}  // namespace pc98
