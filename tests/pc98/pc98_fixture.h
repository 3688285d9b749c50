// A fresh machine for each test of the stand-in, with the test host attached, and a
// way to rebuild it with another configuration.
#pragma once

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "pc98/machine.h"
#include "support/machine_test.h"

namespace test {

class MachineTest : public ::testing::Test {
protected:
    MachineTest() { remake(test_config()); }
    ~MachineTest() override { m.reset(); }

    void remake(const pc98::MachineConfig& config) {
        m.reset();
        m.emplace(config);
        m->host = &host;
    }
    pc98::Machine& machine() { return *m; }

    std::optional<pc98::Machine> m;
    TestHost host;
};

}  // namespace test
