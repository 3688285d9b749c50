#include "support/machine_test.h"

namespace test {

void TestHost::idle() {
    ++idle_calls;
    if (!on_idle) throw NoMoreInput();
    on_idle();
}

pc98::MachineConfig test_config() {
    static const auto fonts = pc98::FontRom::load();
    pc98::MachineConfig config;
    config.fonts = fonts;
    return config;
}

StepDriver::StepDriver(TestHost& host) {
    host.on_idle = [this] {
        if (steps.empty()) {
            if (quiet) return;
            throw NoMoreInput();
        }
        if (at_step) at_step();
        Step step = std::move(steps.front());
        steps.pop_front();
        step();
    };
}

MachineFixture::MachineFixture(const pc98::MachineConfig& config) : machine(config) {
    machine.host = &host;
}

MachineFixture::~MachineFixture() { machine.host = nullptr; }

}  // namespace test
