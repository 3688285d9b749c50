#include "support/program_test.h"

#include "app/app.h"
#include "startup/startup.h"

namespace test {

ProgramTest::ProgramTest(const pc98::MachineConfig& config) : MachineFixture(config) {
    program_reset();
}

void ProgramTest::start_display(int16_t planes) {
    display_start(8, 16, 0, nullptr, planes);
}

}  // namespace test
