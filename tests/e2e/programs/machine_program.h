// What the test programs built on the machine's services alone share: console output,
// and a vector 15h handler of their own that counts the timer's ticks and chains to the
// one it replaced.
#pragma once

#include <cstdint>
#include <cstring>

#include "pc98/pc98.h"

namespace machine_program {

inline uint32_t ticks = 0;
inline pc98::Vector previous_timer;

inline void on_timer() {
    ++ticks;
    pc98::call_handler(previous_timer);
}

inline void hook_timer() {
    previous_timer = pc98::get_vector(0x15);
    pc98::set_vector(0x15, pc98::Vector{0x1000, 0, on_timer});
}

inline void unhook_timer() { pc98::set_vector(0x15, previous_timer); }

inline void print(const char* text) {
    pc98::dos_write(reinterpret_cast<const uint8_t*>(text), std::strlen(text));
}

}  // namespace machine_program
