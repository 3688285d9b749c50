// What the benchmarks share: a machine configuration whose font ROM is loaded once, the
// program's statics put back to their load-time values, and a machine with the display
// started for the length of one benchmark.
#pragma once

#include "app/app.h"
#include "display/display.h"
#include "input/input.h"
#include "pc98/machine.h"
#include "startup/startup.h"
#include "wm/wm.h"

namespace bench {

inline pc98::MachineConfig config() {
    static const auto fonts = pc98::FontRom::load();
    pc98::MachineConfig c;
    c.fonts = fonts;
    return c;
}

// A fresh machine with the display started as the editor starts it (4 planes, EMS).
class StartedDisplay {
public:
    explicit StartedDisplay(const pc98::MachineConfig& c = config()) : machine_(c) {
        program_reset();
        display_start(8, 16, 0, nullptr, 4);
    }
    ~StartedDisplay() { display_stop(); }
    pc98::Machine& machine() { return machine_; }

private:
    pc98::Machine machine_;
};

}  // namespace bench
