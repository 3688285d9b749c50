#include "hosts/common/screen_watch.h"

#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pc98/frame.h"
#include "support/machine_test.h"

namespace host {
void PrintTo(const Area& a, std::ostream* os) { *os << "{" << a.x << ", " << a.y << ", " << a.w << ", " << a.h << "}"; }
}  // namespace host

namespace {

using host::Area;
constexpr int W = pc98::SCREEN_W, H = pc98::SCREEN_H;
constexpr Area WHOLE{0, 0, W, H};

class ScreenWatchTest : public ::testing::Test {
public:   // the steps below edit the machine through it
    pc98::Machine machine{test::test_config()};
    host::ScreenWatch watch;
    std::vector<uint32_t> kept = std::vector<uint32_t>(W * H);   // a host's picture

    // Sixteen different colours, so that every plane bit shows.
    ScreenWatchTest() {
        machine.vram.palette_mode = 2;
        for (int i = 0; i < 16; ++i) machine.vram.palette[i] = static_cast<uint16_t>(i * 0x111);
    }

    // A look, and the host's picture updated in the rectangle it returns only, slices of
    // rows at a time as the hosts do.
    Area look() {
        const Area a = watch.look(machine);
        std::vector<uint32_t> slice(5 * W);
        host::convert_slices(machine, a.y, a.y + a.h, 5, slice.data(), [&](int y0, int y1, const uint32_t* rows) {
            for (int y = y0; y < y1; ++y)
                std::copy_n(rows + (y - y0) * W + a.x, a.w, kept.begin() + y * W + a.x);
        });
        return a;
    }

    // The picture kept is exactly what render_frame makes of the machine now.
    bool kept_is_screen() {
        std::vector<uint32_t> want(W * H);
        pc98::render_frame(machine, want.data(), true);
        return want == kept;
    }

    void put_text(int col, int row, std::initializer_list<uint8_t> bytes) {
        for (uint8_t b : bytes) machine.console.text.cells[row * pc98::TEXT_COLS + col++] = b;
    }
};

// Each step's edit, then the rectangle the next look must return.
TEST_F(ScreenWatchTest, ALookReturnsTheRectangleItsSourcesCanReach) {
    struct Step {
        const char* what;
        std::function<void(ScreenWatchTest&)> edit;
        Area want;
    };
    const Step steps[] = {
        {"first look", [](auto&) {}, WHOLE},
        {"nothing", [](auto&) {}, {}},
        // Byte 10 of line 3: pixels 80..87 of row 3.
        {"a plane byte", [](auto& t) { t.machine.vram.planes[1][3 * 80 + 10] = 0x81; }, {80, 3, 8, 1}},
        {"two places", [](auto& t) {
             t.machine.vram.planes[1][3 * 80 + 10] = 0x01;
             t.machine.vram.planes[2][200 * 80 + 2] = 0x10;
         }, {16, 3, 88 - 16, 198}},
        {"a change undone", [](auto& t) {
             t.machine.vram.planes[0][500] ^= 0xFF;
             t.machine.vram.planes[0][500] ^= 0xFF;
         }, {}},
        {"the palette", [](auto& t) { t.machine.vram.palette[1] ^= 0x0F; }, WHOLE},
        // A single-byte character: its cell and the next (any glyph is up to two wide).
        {"a character", [](auto& t) { t.put_text(5, 2, {'A'}); }, {40, 32, 16, 16}},
        {"a double-byte character", [](auto& t) { t.put_text(10, 4, {0x88, 0x9F}); }, {80, 64, 16, 16}},
        // Its trail byte alone changes the glyph that starts in the cell before.
        {"its trail byte", [](auto& t) { t.put_text(11, 4, {0xA0}); }, {80, 64, 16, 16}},
        // A lead byte put before it pairs with its lead: the glyphs after move.
        {"a lead byte before", [](auto& t) { t.put_text(9, 4, {0x88}); }, {72, 64, 32, 16}},
        {"a cell that draws nothing either way", [](auto& t) { t.put_text(20, 6, {0}); }, {}},
        {"the pointer shown", [](auto& t) {
             t.machine.mouse.x = 100, t.machine.mouse.y = 50, t.machine.mouse.shown = true;
         }, {100, 50, pc98::POINTER_COLS, pc98::POINTER_ROWS}},
        {"the pointer moved", [](auto& t) { t.machine.mouse.x = 300, t.machine.mouse.y = 60; },
         {100, 50, 200 + pc98::POINTER_COLS, 10 + pc98::POINTER_ROWS}},
        {"the pointer at the corner", [](auto& t) { t.machine.mouse.x = W - 1, t.machine.mouse.y = H - 1; },
         {300, 60, W - 300, H - 60}},
        {"a function key's string", [](auto& t) { t.machine.console.key_strings[16 * 3] = 'Q'; }, {0, 384, W, 16}},
        {"the function-key row hidden", [](auto& t) { t.machine.console.text.function_row = false; }, {0, 384, W, 16}},
        {"the display off", [](auto& t) { t.machine.vram.display_on = false; }, WHOLE},
    };
    for (const Step& s : steps) {
        s.edit(*this);
        EXPECT_EQ(look(), s.want) << s.what;
        EXPECT_TRUE(kept_is_screen()) << s.what;
    }
}

// Random edits of every source of the picture, alone and together: a host that draws
// only each look's rectangle always shows exactly the whole conversion.
TEST_F(ScreenWatchTest, DrawingOnlyEachRectangleAlwaysGivesTheWholeConversion) {
    std::mt19937 random(1998);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    // Blanks, ANK, double-byte lead and trail bytes, and the user glyph 765Dh (EBh DBh).
    const uint8_t characters[] = {'A', 'z', ' ', 0, 0x88, 0x9F, 0x82, 0xA0, 0xB1, 0xE0, 0x40, 0xEB, 0xDB};
    uint8_t glyph[34] = {2, 2};
    look();
    for (int step = 0; step < 600; ++step) {
        const int edits = pick(4);
        for (int e = 0; e < edits; ++e) {
            switch (pick(11)) {
            case 0: case 1: case 2: {   // a run of plane bytes
                auto& plane = machine.vram.planes[pick(4)];
                const int at = pick(pc98::PLANE_BYTES), n = 1 + pick(pick(3) == 0 ? 400 : 4);
                for (int i = at; i < std::min(at + n, pc98::PLANE_BYTES); ++i) plane[i] = static_cast<uint8_t>(random());
                break;
            }
            case 3: case 4: {   // a few cells of one row, among them double-byte characters
                const int row = pick(pc98::TEXT_ROWS), col = pick(pc98::TEXT_COLS);
                for (int c = col; c < std::min(col + 1 + pick(3), pc98::TEXT_COLS); ++c)
                    machine.console.text.cells[row * pc98::TEXT_COLS + c] = characters[pick(std::size(characters))];
                break;
            }
            case 5: case 6:
                machine.mouse.x = static_cast<int16_t>(pick(W));
                machine.mouse.y = static_cast<int16_t>(pick(H));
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
            case 9:
                for (int i = 2; i < 34; ++i) glyph[i] = static_cast<uint8_t>(random());
                machine.crt.define_char(0x765D, glyph);
                break;
            default:
                if (pick(4) == 0) machine.vram.palette[pick(16)] = static_cast<uint16_t>(random() & 0xFFF);
                if (pick(8) == 0) machine.vram.palette_mode = machine.vram.palette_mode == 2 ? 0 : 2;
                if (pick(16) == 0) machine.vram.display_on = !machine.vram.display_on;
                break;
            }
        }
        look();
        ASSERT_TRUE(kept_is_screen()) << "step " << step;
    }
}

}  // namespace
