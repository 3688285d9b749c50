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

// A u8"..." literal as bytes (tests are compiled to Shift-JIS; u8 literals stay UTF-8).
inline std::string utf8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

}  // namespace test
