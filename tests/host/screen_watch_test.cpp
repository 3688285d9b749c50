#include "host/screen_watch.h"

#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "platform/frame.h"
#include "support/machine_test.h"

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

// Random edits of the planes, the text layer and the pointer, alone and together: after
// each look, frame() is the whole conversion of the machine, and the area returned is the
// bounding box of the pixels that differ from the frame before.
TEST_F(ScreenWatchTest, BandConversionAlwaysGivesTheWholeConversion) {
    std::mt19937 random(1998);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const uint8_t characters[] = {'A', 'z', ' ', 0, 0x88, 0x9F, 0x82, 0xA0, 0xB1, 0xE0, 0x40};
    std::vector<uint32_t> before(pc98::SCREEN_W * pc98::SCREEN_H), now(before.size());
    watch.look(machine);
    pc98::render_frame(machine, before.data(), true);
    for (int step = 0; step < 400; ++step) {
        const int edits = pick(4);
        for (int e = 0; e < edits; ++e) {
            switch (pick(10)) {
            case 0: case 1: case 2: {   // a run of plane bytes
                auto& plane = machine.vram.planes[pick(4)];
                const int at = pick(pc98::PLANE_BYTES), n = 1 + pick(pick(3) == 0 ? 400 : 4);
                for (int i = at; i < std::min(at + n, pc98::PLANE_BYTES); ++i) plane[i] = static_cast<uint8_t>(random());
                break;
            }
            case 3: case 4: {   // a text cell, double-byte lead and trail bytes among them
                machine.console.text.cells[pick(pc98::TEXT_COLS * pc98::TEXT_ROWS)] = characters[pick(std::size(characters))];
                break;
            }
            case 5: case 6:
                machine.mouse.x = static_cast<int16_t>(pick(pc98::SCREEN_W));
                machine.mouse.y = static_cast<int16_t>(pick(pc98::SCREEN_H));
                break;
            case 7:
                machine.mouse.shown = !machine.mouse.shown;
                break;
            case 8:
                if (pick(2))
                    machine.console.text.function_row = !machine.console.text.function_row;
                else
                    machine.console.key_strings[16 * pick(10) + pick(6)] = characters[pick(3)];
                break;
            default:
                if (pick(4) == 0) machine.vram.palette[pick(16)] = static_cast<uint16_t>(random() & 0xFFF);
                if (pick(8) == 0) machine.vram.palette_mode = machine.vram.palette_mode == 2 ? 0 : 2;
                if (pick(16) == 0) machine.vram.display_on = !machine.vram.display_on;
                break;
            }
        }
        const Area changed = watch.look(machine);
        pc98::render_frame(machine, now.data(), true);
        int left = pc98::SCREEN_W, right = 0, top = pc98::SCREEN_H, bottom = 0;
        for (int y = 0; y < pc98::SCREEN_H; ++y)
            for (int x = 0; x < pc98::SCREEN_W; ++x)
                if (now[y * pc98::SCREEN_W + x] != before[y * pc98::SCREEN_W + x]) {
                    left = std::min(left, x), right = std::max(right, x + 1);
                    top = std::min(top, y), bottom = std::max(bottom, y + 1);
                }
        const Area want = top < bottom ? Area{left, top, right - left, bottom - top} : Area{};
        ASSERT_EQ(changed, want) << "step " << step;
        ASSERT_TRUE(std::equal(now.begin(), now.end(), watch.frame())) << "step " << step;
        before.swap(now);
    }
}

}  // namespace
