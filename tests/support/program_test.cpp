#include "support/program_test.h"

#include "app/app.h"
#include "display/display.h"
#include "input/input.h"
#include "wm/wm.h"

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

void reset_program_state() {
    display_reset();
    wm_reset();
    input_reset();
    app_reset();
}

ProgramTest::ProgramTest(const pc98::MachineConfig& config) : machine(config) {
    reset_program_state();
    machine.host = &host;
}

ProgramTest::~ProgramTest() { machine.host = nullptr; }

void ProgramTest::start_display(int16_t planes) {
    display_start(8, 16, 0, nullptr, planes);
}

}  // namespace test
