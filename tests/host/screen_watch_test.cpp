#include "host/screen_watch.h"

#include <gtest/gtest.h>

#include "platform/frame.h"
#include "support/program_test.h"

namespace {

using host::Area;

class ScreenWatchTest : public ::testing::Test {
protected:
    pc98::Machine machine{test::test_config()};
    host::ScreenWatch watch;

    // Sixteen different colours, so that every plane bit shows.
    ScreenWatchTest() {
        machine.vram.palette_mode = 2;
        for (int i = 0; i < 16; ++i) machine.vram.palette[i] = static_cast<uint16_t>(i * 0x111);
    }

    // frame() must be exactly what render_frame makes of the machine now.
    void expect_frame_is_screen() {
        std::vector<uint32_t> want(pc98::SCREEN_W * pc98::SCREEN_H);
        pc98::render_frame(machine, want.data(), true);
        EXPECT_TRUE(std::equal(want.begin(), want.end(), watch.frame()));
    }
};

TEST_F(ScreenWatchTest, FirstLookIsTheWholeScreenThenOnlyWhatChanged) {
    EXPECT_EQ(watch.look(machine), (Area{0, 0, pc98::SCREEN_W, pc98::SCREEN_H}));
    EXPECT_TRUE(watch.look(machine).empty());

    // Byte 10 of line 3 in plane 1: pixels 80..87 of row 3.
    machine.vram.planes[1][3 * 80 + 10] = 0x81;
    EXPECT_EQ(watch.look(machine), (Area{80, 3, 8, 1}));
    expect_frame_is_screen();
    // Pixels 80 and 87 only, and a second place further down: one rectangle over both.
    machine.vram.planes[1][3 * 80 + 10] = 0x00;
    machine.vram.planes[2][200 * 80 + 2] = 0x10;
    EXPECT_EQ(watch.look(machine), (Area{19, 3, 88 - 19, 198}));
    expect_frame_is_screen();
}

TEST_F(ScreenWatchTest, AChangeUndoneBeforeTheLookShowsNothing) {
    watch.look(machine);
    machine.vram.planes[0][500] ^= 0xFF;
    machine.vram.planes[0][500] ^= 0xFF;
    EXPECT_TRUE(watch.look(machine).empty());
    // A palette change covers the pixels of that colour.
    machine.vram.planes[0][0] = 0x80;   // pixel (0, 0) in colour 1
    EXPECT_EQ(watch.look(machine), (Area{0, 0, 1, 1}));
    machine.vram.palette[1] ^= 0x0F;
    EXPECT_EQ(watch.look(machine), (Area{0, 0, 1, 1}));
    expect_frame_is_screen();
}

}  // namespace
