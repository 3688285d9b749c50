// Shared by the window manager tests: a machine with the planes set up as the display
// start-up sets them (or the display layer started), and snapshots of what a failed
// operation must leave unchanged.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "display/display.h"
#include "display/display_fixture.h"
#include "support/difference.h"
#include "support/machine_test.h"
#include "wm/wm.h"

namespace wmtest {

inline pc98::MachineConfig config_with(uint16_t ems_pages, uint32_t conv_kb = 400) {
    pc98::MachineConfig config = test::test_config();
    config.ems_pages = ems_pages;
    config.conv_kb = conv_kb;
    return config;
}

// The open windows, topmost first.
inline std::vector<Window*> stack_list() {
    std::vector<Window*> list;
    for (Window* w = window_stack; w != nullptr; w = w->next) list.push_back(w);
    return list;
}

using Screen = std::array<std::array<uint8_t, pc98::PLANE_BYTES>, 4>;

class WmTest : public test::MachineFixture {
protected:
    explicit WmTest(const pc98::MachineConfig& config = test::test_config())
        : MachineFixture(config) {
        display_reset();
        wm_reset();
    }

    // The plane table and count as the start-up leaves them, and EMS detected.
    void use_planes(int16_t planes) {
        set_planes(planes);
        ems_available = ems_detect();
    }

    // The display and EMS as the start-up leaves them.
    void start_display(int16_t planes) {
        test::start_display_layer(planes);
        ems_available = ems_detect();
    }

    Screen screen() const {
        Screen s;
        for (int k = 0; k < 4; ++k)
            std::copy_n(machine.vram.planes[k].begin(), pc98::PLANE_BYTES, s[k].begin());
        return s;
    }

    uint8_t& vram(int plane, int x_byte, int y) {
        return machine.vram.planes[plane][y * 80 + x_byte];
    }

    // Every plane byte of the shown screen set from a simple deterministic noise.
    void fill_background(uint32_t seed) {
        uint32_t v = seed * 2654435761u + 1;
        for (auto& plane : machine.vram.planes) {
            for (int i = 0; i < pc98::PLANE_BYTES; ++i) {
                v = v * 1664525u + 1013904223u;
                plane[i] = static_cast<uint8_t>(v >> 24);
            }
        }
    }
};

// What a failed operation must leave as it was.
struct Snapshot {
    Screen screen;
    std::vector<Window*> stack;
    uint16_t ems_free;
    size_t conv_free;
};

// Where two snapshots first differ, "" when they are the same.
inline std::string snapshot_difference(const Snapshot& got, const Snapshot& want) {
    if (std::string screen = test::plane_difference(got.screen, want.screen); !screen.empty()) return "screen: " + screen;
    if (got.stack != want.stack)
        return "stack of " + std::to_string(got.stack.size()) + " windows, want " + std::to_string(want.stack.size()) +
               (got.stack.size() == want.stack.size() ? " in another order" : "");
    if (got.ems_free != want.ems_free)
        return std::to_string(got.ems_free) + " EMS pages free, want " + std::to_string(want.ems_free);
    if (got.conv_free != want.conv_free)
        return std::to_string(got.conv_free) + " bytes free, want " + std::to_string(want.conv_free);
    return "";
}

}  // namespace wmtest
