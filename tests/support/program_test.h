// Test fixture for the program's layers: a fresh machine with the test host (see
// machine_test.h) and every static of the program put back to its load-time value.
#pragma once

#include "support/machine_test.h"

namespace test {

class ProgramTest : public MachineFixture {
protected:
    explicit ProgramTest(const pc98::MachineConfig& config = test_config());

    // display_start with the program entry's cell size, no font file and `planes`.
    void start_display(int16_t planes = 4);
};

}  // namespace test
