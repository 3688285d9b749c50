// EMS detection: the device name, the driver status and the four mappable physical
// pages at C000h or above that become the mapping slots.
#include <algorithm>

#include "wm_fixture.h"

namespace {

using PageFrames = std::vector<pc98::EmsDriver::Frame>;

class EmsDetect : public wmtest::WmTest {
protected:
    explicit EmsDetect(const pc98::MachineConfig& config = test::test_config()) : WmTest(config) {}

    // The entries of the frame list at C000h or above, in list order, at most four.
    std::vector<std::pair<uint16_t, uint16_t>> high_frames() const {
        std::vector<std::pair<uint16_t, uint16_t>> out;
        for (const auto& f : machine.ems.frames)
            if (f.segment >= 0xC000 && out.size() < 4) out.emplace_back(f.segment, f.physical);
        return out;
    }

    std::vector<std::pair<uint16_t, uint16_t>> table() const {
        std::vector<std::pair<uint16_t, uint16_t>> out;
        for (const auto& e : ems_page_table) out.emplace_back(e[0], e[1]);
        return out;
    }
};

TEST_F(EmsDetect, FindsFourPagesAtC000hOrAbove) {
    const size_t conv = machine.memory.free_bytes;
    ASSERT_GE(high_frames().size(), 4u);
    ASSERT_LT(machine.ems.frames.front().segment, 0xC000);   // conventional frames come first
    EXPECT_EQ(ems_detect(), 1);
    EXPECT_EQ(table(), high_frames());
    EXPECT_EQ(machine.memory.free_bytes, conv);   // the buffer was given back
}

TEST_F(EmsDetect, SkipsLowSegmentsWhereverTheyLie) {
    PageFrames low, high;
    for (const auto& f : machine.ems.frames) (f.segment >= 0xC000 ? high : low).push_back(f);
    ASSERT_GE(low.size(), 2u);
    ASSERT_EQ(high.size(), 4u);
    // High pages out of order with conventional ones between them.
    PageFrames mixed = {high[0], low[0], high[2], low[1], high[1], high[3]};
    mixed.insert(mixed.end(), low.begin() + 2, low.end());
    machine.ems.frames = mixed;
    ASSERT_EQ(ems_detect(), 1);
    const std::vector<std::pair<uint16_t, uint16_t>> want = {
        {high[0].segment, high[0].physical}, {high[2].segment, high[2].physical},
        {high[1].segment, high[1].physical}, {high[3].segment, high[3].physical}};
    EXPECT_EQ(table(), want);
}

TEST_F(EmsDetect, FewerThanFourHighPagesFail) {
    PageFrames& frames = machine.ems.frames;
    frames.erase(std::find_if(frames.begin(), frames.end(),
                              [](const auto& f) { return f.segment >= 0xC000; }));
    ASSERT_EQ(high_frames().size(), 3u);
    EXPECT_EQ(ems_detect(), 0);
}

TEST_F(EmsDetect, AWrongDeviceNameFails) {
    machine.ems.device_header[0x0A + 7] = '1';
    EXPECT_EQ(ems_detect(), 0);
}

TEST_F(EmsDetect, NoBufferMeansNoEms) {
    const size_t conv = machine.memory.free_bytes;
    machine.memory.fail_nth(1);
    EXPECT_EQ(ems_detect(), 0);
    EXPECT_EQ(machine.memory.free_bytes, conv);
}

class NoEmsDriver : public EmsDetect {
protected:
    NoEmsDriver() : EmsDetect(wmtest::config_with(0)) {}
};

TEST_F(NoEmsDriver, IsNotDetectedAndWindowsUseConventionalMemory) {
    use_planes(4);
    EXPECT_EQ(ems_available, 0);
    Window* w = window_open(-1, -1, 20, 4, 8, 18, 22, true);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->in_ems, 0);
    window_close(w);
}

}  // namespace
