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

MachineFixture::MachineFixture(const pc98::MachineConfig& config) : machine(config) {
    machine.host = &host;
}

MachineFixture::~MachineFixture() { machine.host = nullptr; }

}  // namespace test
