// Test support on the machine level, for every unit-test program: a test host whose
// idle hook the test sets (a wait that finds no input and no hook fails the test
// instead of spinning), the machine configuration the tests share, and a fixture with a
// fresh machine and that host attached; and a u8"..." literal as bytes.
#pragma once

#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pc98/machine.h"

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
    void console_output(const pc98::ConsoleOutput&) override {}
};

pc98::MachineConfig test_config();   // fonts shared across tests, everything else default

// A fresh machine with the test host attached.
class MachineFixture : public ::testing::Test {
protected:
    explicit MachineFixture(const pc98::MachineConfig& config = test_config());
    ~MachineFixture() override;

    pc98::Machine machine;
    TestHost host;
};

// The steps a test gives the program: the test host runs one at each wait of the
// program, in order. A wait with no step left fails the test (NoMoreInput), unless
// `quiet`, when it only returns; `at_step` runs before each step (a fixture keeps the
// screen there).
class StepDriver {
public:
    using Step = std::function<void()>;
    explicit StepDriver(TestHost& host);

    void then(Step step) { steps.push_back(std::move(step)); }
    void script(std::vector<Step> all) { steps.assign(all.begin(), all.end()); }

    std::deque<Step> steps;
    bool quiet = false;
    Step at_step;
};

// A u8"..." literal as bytes (tests are compiled to Shift-JIS; u8 literals stay UTF-8).
inline std::string utf8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

}  // namespace test
