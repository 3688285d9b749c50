// Test fixture for the program's layers: a fresh machine, every layer's statics put
// back to their load-time values, and a host whose idle hook the test sets. A wait
// that finds no input and no hook fails the test instead of spinning.
#pragma once

#include <functional>
#include <stdexcept>

#include <gtest/gtest.h>

#include "platform/machine.h"

namespace test {

// Thrown by the test host when the program waits and the test has nothing more to give.
struct NoMoreInput : std::runtime_error {
    NoMoreInput() : std::runtime_error("the program waits for input the test did not give") {}
};

class TestHost : public pc98::HostPort {
public:
    std::function<void()> on_idle;   // feed input here; leave empty to fail on a wait
    int idle_calls = 0;
    int bells = 0;
    void idle() override;
    void bell() override { ++bells; }
    void console_output(const std::string&) override {}
};

pc98::MachineConfig test_config();   // fonts shared across tests, everything else default

class ProgramTest : public ::testing::Test {
protected:
    explicit ProgramTest(const pc98::MachineConfig& config = test_config());
    ~ProgramTest() override;

    // display_start with the program entry's cell size, no font file and `planes`.
    void start_display(int16_t planes = 4);

    pc98::Machine machine;
    TestHost host;
};

// Resets the statics of display, wm, input and app.
void reset_program_state();

}  // namespace test
