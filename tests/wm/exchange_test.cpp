// Raising and closing covered windows. The heart is a model test: random stacks of
// windows, each painted with its own pattern while on top, then random opens, raises
// and closes of any window; after every step the screen must equal a picture composed
// from scratch, and a failure at any allocation point must change nothing.
#include <algorithm>
#include <random>
#include <sstream>
#include <string>

#include "wm_fixture.h"

namespace {

using wmtest::Screen;
using wmtest::Snapshot;
using wmtest::snapshot_difference;
using wmtest::stack_list;

// A window's own picture: a byte for every plane, byte column and row of the screen.
uint8_t own_byte(uint32_t id, int plane, int xb, int y) {
    uint32_t v = id * 0x9E3779B1u ^ uint32_t(plane) * 0x85EBCA77u ^ uint32_t(xb) * 0xC2B2AE3Du ^
                 uint32_t(y) * 0x27D4EB2Fu;
    v ^= v >> 15;
    v *= 0x2C1B3C6Du;
    v ^= v >> 12;
    return static_cast<uint8_t>(v);
}

// True for bytes of the window's two transparent corners (relative byte column, row).
bool in_corner(const Window* w, int bc, int r) {
    const int s = w->shadow, b = s / 8;
    if (s == 0) return false;
    return (r < s && bc >= w->cols - b) || (r >= w->height - s && bc < b);
}

// Calls f(plane, byte column, row) for every byte of w's parts (corners left out).
template <typename F>
void for_each_part_byte(const Window* w, F f) {
    for (int r = 0; r < w->height; ++r)
        for (int bc = 0; bc < w->cols; ++bc)
            if (!in_corner(w, bc, r))
                for (int k = 0; k < plane_count; ++k) f(k, w->x / 8 + bc, w->y + r);
}


struct ModelParam {
    int16_t planes;
    uint16_t ems_pages;
    uint32_t conv_kb;
    bool may_run_out;   // the budget is small enough that an operation may find no memory
    uint32_t seed;
};

std::ostream& operator<<(std::ostream& os, const ModelParam& p) {
    return os << p.planes << " planes, " << p.ems_pages << " EMS pages, " << p.conv_kb
              << " KB, seed " << p.seed;
}

class WindowModel : public wmtest::WmTest, public ::testing::WithParamInterface<ModelParam> {
protected:
    WindowModel() : WmTest(wmtest::config_with(GetParam().ems_pages, GetParam().conv_kb)) {}

    struct Shown {
        Window* w;
        uint32_t id;
    };

    void SetUp() override {
        use_planes(GetParam().planes);
        detected = ems_available;
        fill_background(GetParam().seed);
        background = screen();
        rng.seed(GetParam().seed);
        conv_at_start = machine.memory.free_bytes;
        ems_at_start = machine.ems.free_pages;
    }

    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

    Snapshot snapshot() const {
        return {screen(), stack_list(), machine.ems.free_pages, machine.memory.free_bytes};
    }

    Screen reference() const {
        Screen s = background;
        for (auto it = model.rbegin(); it != model.rend(); ++it)
            for_each_part_byte(it->w, [&](int k, int xb, int y) {
                s[k][y * 80 + xb] = own_byte(it->id, k, xb, y);
            });
        return s;
    }

    void check(const std::string& step) {
        ASSERT_EQ(test::plane_difference(screen(), reference()), "") << step;
        std::vector<Window*> want;
        for (const Shown& m : model) want.push_back(m.w);
        ASSERT_EQ(stack_list(), want) << step;
    }

    // Runs op with the n-th allocation failing, for n = 1, 2, ... until it succeeds.
    // Every failed attempt must leave screen, stack and both memories as they were. A
    // failure with no injected fault is accepted only when the budget may run out.
    template <typename Op>
    bool run_with_faults(Op op, bool sweep, const std::string& step) {
        for (uint64_t n = sweep ? 1 : 0;; ++n) {
            const Snapshot before = snapshot();
            machine.memory.fail_nth(n);
            const bool ok = op();
            const bool fault_fired = n != 0 && machine.memory.fail_countdown == 0;
            machine.memory.fail_nth(0);
            if (ok) return true;
            EXPECT_EQ(snapshot_difference(snapshot(), before), "") << step << ": failed with allocation " << n
                                              << " failing, but changed something";
            if (!fault_fired) {
                EXPECT_TRUE(GetParam().may_run_out) << step << ": failed without a fault";
                return false;
            }
        }
    }

    void open_one(bool sweep) {
        const bool shadowed = pick(0, 1) == 1;
        const auto cols = static_cast<int16_t>(pick(2, 40));
        const auto rows = static_cast<int16_t>(pick(0, 10));
        const auto cell_h = static_cast<int16_t>(pick(0, 2) * 2 + 16);
        const auto title_h = static_cast<int16_t>(pick(0, 24));
        const auto x = static_cast<int16_t>(pick(0, 9) == 0 ? -1 : pick(0, 639));
        const auto y = static_cast<int16_t>(pick(0, 9) == 0 ? -1 : pick(0, 399));
        ems_available = detected != 0 && pick(0, 2) != 0 ? 1 : 0;
        const uint32_t id = next_id++;
        Window* opened = nullptr;
        const std::string step = "open " + std::to_string(id);
        run_with_faults(
            [&] {
                opened = window_open(x, y, cols, rows, 8, cell_h, title_h, shadowed);
                return opened != nullptr;
            },
            sweep, step);
        if (opened == nullptr) return;
        if (opened->in_ems) ++opened_in_ems;
        else ++opened_in_conv;
        if (opened->chunk_count > 1) ++multi_chunk;
        for_each_part_byte(opened, [&](int k, int xb, int yy) { vram(k, xb, yy) = own_byte(id, k, xb, yy); });
        model.insert(model.begin(), Shown{opened, id});
        check(step);
    }

    void raise_one(bool sweep) {
        const size_t i = size_t(pick(0, int(model.size()) - 1));
        const Shown m = model[i];
        const std::string step = "raise " + std::to_string(m.id);
        const bool ok = run_with_faults(
            [&] {
                window_raise(m.w);
                return window_stack == m.w;
            },
            sweep && i != 0, step);
        if (!ok) return;
        if (i != 0) ++covered_raises;
        model.erase(model.begin() + long(i));
        model.insert(model.begin(), m);
        check(step);
    }

    void close_one(bool sweep) {
        const size_t i = size_t(pick(0, int(model.size()) - 1));
        const Shown m = model[i];
        const std::string step = "close " + std::to_string(m.id);
        const bool ok = run_with_faults(
            [&] {
                window_close(m.w);
                const auto now = stack_list();
                return std::find(now.begin(), now.end(), m.w) == now.end();
            },
            sweep && i != 0, step);
        if (!ok) return;
        if (i != 0) ++covered_closes;
        model.erase(model.begin() + long(i));
        check(step);
    }

    std::mt19937 rng;
    Screen background;
    std::vector<Shown> model;   // topmost first, as the window stack
    uint16_t detected = 0;
    uint32_t next_id = 1;
    size_t conv_at_start = 0;
    uint16_t ems_at_start = 0;
    int opened_in_ems = 0, opened_in_conv = 0, multi_chunk = 0;
    int covered_raises = 0, covered_closes = 0;
};

TEST_P(WindowModel, ScreenMatchesComposedPictureAfterEveryStep) {
    for (int step = 0; step < 120 && !HasFatalFailure(); ++step) {
        const bool sweep = pick(0, 3) == 0;
        const int choice = pick(0, 9);
        if (model.empty() || (choice < 3 && model.size() < 9))
            open_one(sweep);
        else if (choice < 7)
            raise_one(sweep);
        else
            close_one(sweep);
    }
    while (!model.empty() && !HasFatalFailure()) close_one(pick(0, 1) == 0);

    EXPECT_EQ(test::plane_difference(screen(), background), "");
    EXPECT_EQ(window_stack, nullptr);
    EXPECT_EQ(machine.memory.free_bytes, conv_at_start);
    EXPECT_EQ(machine.ems.free_pages, ems_at_start);
    // The run exercised what it is meant to.
    EXPECT_GT(covered_raises, 0);
    EXPECT_GT(covered_closes, 0);
    EXPECT_GT(multi_chunk, 0);
    EXPECT_GT(opened_in_conv, 0);
    if (detected != 0) {
        EXPECT_GT(opened_in_ems, 0);
    }
}

std::vector<ModelParam> model_params() {
    std::vector<ModelParam> params;
    for (uint32_t seed = 1; seed <= 4; ++seed) {
        params.push_back({3, 256, 400, false, seed});
        params.push_back({4, 256, 400, false, seed});
        params.push_back({4, 0, 400, false, seed});     // no EMS driver
        params.push_back({4, 6, 400, false, seed});     // EMS runs short: falls back
        params.push_back({3, 0, 100, true, seed});      // conventional memory runs out
    }
    return params;
}

INSTANTIATE_TEST_SUITE_P(RandomStacks, WindowModel, ::testing::ValuesIn(model_params()));

// ---- Targeted cases ---------------------------------------------------------------------------

class Exchange : public wmtest::WmTest {
protected:
    void SetUp() override {
        use_planes(4);
        fill_background(7);
    }

    // A byte of w's save-under (chunk through slot 0).
    uint8_t saved(Window* w, int plane, int xb, int y) {
        const int r = y - w->y;
        uint8_t* chunk = save_under_chunk(w, int16_t(r / w->chunk_rows), 0);
        return chunk[(r % w->chunk_rows) * w->cols * plane_count + plane * w->cols + xb - w->x / 8];
    }

    Window* open_painted(int16_t x, int16_t y, int16_t cols, int16_t rows, bool shadowed,
                         uint8_t value) {
        Window* w = window_open(x, y, cols, rows, 8, 16, 16, shadowed);
        if (w == nullptr) return nullptr;
        for_each_part_byte(w, [&](int k, int xb, int yy) { vram(k, xb, yy) = value; });
        return w;
    }
};

TEST_F(Exchange, RaisingTheTopWindowChangesNothing) {
    Window* a = open_painted(80, 80, 20, 4, true, 0x11);
    Window* b = open_painted(120, 100, 20, 4, true, 0x22);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    const Snapshot before{screen(), stack_list(), machine.ems.free_pages, machine.memory.free_bytes};
    machine.memory.fail_nth(1);   // no allocation may even be tried
    window_raise(b);
    EXPECT_EQ(machine.memory.fail_countdown, 1u);
    machine.memory.fail_nth(0);
    const Snapshot now{screen(), stack_list(), machine.ems.free_pages, machine.memory.free_bytes};
    EXPECT_EQ(snapshot_difference(now, before), "");
}

TEST_F(Exchange, RaisingAnUncoveredWindowMovesItToTheTopOnly) {
    Window* a = open_painted(0, 0, 10, 2, true, 0x11);
    Window* b = open_painted(400, 200, 10, 2, false, 0x22);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    const Screen before = screen();
    window_raise(a);
    EXPECT_EQ(stack_list(), (std::vector<Window*>{a, b}));
    EXPECT_EQ(screen(), before);
}

TEST_F(Exchange, EachByteIsExchangedWithTheLowestCoveringWindowOnly) {
    Window* a = open_painted(80, 80, 10, 4, false, 0xA0);
    Window* b = open_painted(96, 96, 10, 4, false, 0xB0);
    Window* c = open_painted(112, 112, 10, 4, false, 0xC0);
    ASSERT_TRUE(a && b && c);
    const int xb = 14, y = 120;   // inside all three
    const uint8_t beneath_a = saved(a, 2, xb, y);
    const uint8_t c_saved = saved(c, 2, xb, y);
    ASSERT_EQ(c_saved, 0xB0);
    window_raise(a);
    EXPECT_EQ(stack_list(), (std::vector<Window*>{a, c, b}));
    EXPECT_EQ(saved(c, 2, xb, y), c_saved);    // C kept B's picture beneath it
    EXPECT_EQ(saved(b, 2, xb, y), beneath_a);  // B now lies directly over the desktop there
    EXPECT_EQ(saved(a, 2, xb, y), 0xC0);       // beneath A on top: what the screen showed
    EXPECT_EQ(vram(2, xb, y), 0xA0);
}

// A raise writes no image and keeps no done map, yet it needs the memory of both, as a
// take-out does: one paragraph short of it, it fails and changes nothing; with it, it
// succeeds. The windows are in EMS, so the conventional memory is the raise's alone.
TEST_F(Exchange, ARaiseNeedsTheMemoryOfADoneMapAndAnImage) {
    ASSERT_EQ(ems_available, 1);
    Window* a = open_painted(80, 80, 20, 6, true, 0x11);
    Window* b = open_painted(120, 100, 20, 6, true, 0x22);
    ASSERT_TRUE(a && b && a->in_ems && b->in_ems);
    // What an image of a takes: a window created in conventional memory and released.
    const size_t free_before = machine.memory.free_bytes;
    Window* probe = window_create(a->x, a->y, a->cols, a->rows, a->cell_w, a->cell_h,
                                  a->title_h, a->shadow, 0);
    ASSERT_NE(probe, nullptr);
    const size_t image_bytes = free_before - machine.memory.free_bytes;
    window_release(probe);
    const size_t map_bytes = (size_t(a->height) * size_t(a->cols) + 15) / 16 * 16;

    machine.memory.free_bytes = image_bytes + map_bytes - pc98::PARAGRAPH;
    const Snapshot before{screen(), stack_list(), machine.ems.free_pages, machine.memory.free_bytes};
    window_raise(a);
    const Snapshot now{screen(), stack_list(), machine.ems.free_pages, machine.memory.free_bytes};
    EXPECT_EQ(snapshot_difference(now, before), "");

    machine.memory.free_bytes = image_bytes + map_bytes;
    window_raise(a);
    EXPECT_EQ(stack_list(), (std::vector<Window*>{a, b}));
    EXPECT_EQ(machine.memory.free_bytes, image_bytes + map_bytes);
    EXPECT_EQ(vram(0, a->x / 8 + 10, a->y + 30), 0x11);   // under b before, a's own now
}

TEST_F(Exchange, TransparentCornerOverABodyIsNotExchanged) {
    // B's top-right corner lies over A's body; nothing else covers those bytes.
    const Screen background = screen();
    Window* a = open_painted(160, 30, 20, 4, false, 0xA5);
    Window* b = open_painted(16, 32, 20, 4, true, 0xB5);
    ASSERT_TRUE(a && b);
    const int corner_xb = b->x / 8 + b->cols - 1, corner_y = b->y + 4;
    ASSERT_EQ(corner_xb, 22);
    ASSERT_EQ(vram(1, corner_xb, corner_y), 0xA5);   // the screen shows A through it
    const uint8_t b_saved = saved(b, 1, corner_xb, corner_y);
    window_raise(a);
    EXPECT_EQ(saved(b, 1, corner_xb, corner_y), b_saved);
    EXPECT_EQ(vram(1, corner_xb, corner_y), 0xA5);
    window_close(b);   // now covered by A
    window_close(a);
    EXPECT_EQ(test::plane_difference(screen(), background), "");
}

TEST_F(Exchange, BothSaveUndersInEmsUseTheirOwnSlots) {
    ASSERT_EQ(ems_available, 1);
    Window* a = open_painted(80, 40, 40, 12, true, 0x3C);    // several pages each
    Window* b = open_painted(120, 100, 40, 12, true, 0xC3);
    ASSERT_TRUE(a && b);
    ASSERT_TRUE(a->in_ems && b->in_ems);
    ASSERT_GT(a->chunk_count, 2);
    window_raise(a);
    for_each_part_byte(a, [&](int k, int xb, int y) { EXPECT_EQ(vram(k, xb, y), 0x3C); });
    window_close(a);   // b shows complete again
    for_each_part_byte(b, [&](int k, int xb, int y) { EXPECT_EQ(vram(k, xb, y), 0xC3); });
    window_close(b);
}

TEST_F(Exchange, EachWindowKeepsItsOwnMappingSlotAcrossChunks) {
    // Unshadowed, so that only the body-over-body rectangle is exchanged: rows 100-255,
    // crossing A's chunk boundaries at 142 and 244 and B's at 202.
    Window* a = open_painted(80, 40, 40, 12, false, 0x3C);
    Window* b = open_painted(120, 100, 40, 12, false, 0xC3);
    ASSERT_TRUE(a && b);
    ASSERT_TRUE(a->in_ems && b->in_ems);
    ASSERT_EQ(a->chunk_rows, 102);
    window_raise(a);
    const auto shown_in = [&](int slot) {
        for (const auto& f : machine.ems.frames)
            if (f.physical == ems_page_table[slot][1]) return static_cast<const uint8_t*>(f.mapped);
        return static_cast<const uint8_t*>(nullptr);
    };
    // The last row exchanged, 255, lies in A's chunk 2 and in B's chunk 1.
    EXPECT_EQ(shown_in(0), machine.ems.handles.at(a->ems_handle)[2].data());
    EXPECT_EQ(shown_in(1), machine.ems.handles.at(b->ems_handle)[1].data());
    for_each_part_byte(a, [&](int k, int xb, int y) { EXPECT_EQ(vram(k, xb, y), 0x3C); });
    window_close(a);
    for_each_part_byte(b, [&](int k, int xb, int y) { EXPECT_EQ(vram(k, xb, y), 0xC3); });
    window_close(b);
}

TEST_F(Exchange, RaisingAWindowOutsideTheStackChangesNothing) {
    Window* a = open_painted(80, 80, 20, 4, true, 0x11);
    Window* b = open_painted(120, 100, 20, 4, true, 0x22);
    Window* loose = window_create(96, 90, 21, 4, 8, 16, 16, 8, 0);
    ASSERT_TRUE(a && b && loose);
    save_under_capture(loose);
    const Snapshot before{screen(), stack_list(), machine.ems.free_pages, machine.memory.free_bytes};
    const size_t stored = size_t(loose->height) * size_t(loose->cols) * size_t(plane_count);
    ASSERT_EQ(loose->chunk_count, 1);
    const std::vector<uint8_t> loose_saved(loose->chunks[0], loose->chunks[0] + stored);
    window_raise(loose);
    const Snapshot now{screen(), stack_list(), machine.ems.free_pages, machine.memory.free_bytes};
    EXPECT_EQ(snapshot_difference(now, before), "");
    EXPECT_EQ(std::vector<uint8_t>(loose->chunks[0], loose->chunks[0] + stored), loose_saved);
    EXPECT_EQ(window_take_out(loose), nullptr);
    EXPECT_EQ(stack_list(), (std::vector<Window*>{b, a}));
    window_release(loose);
}

TEST_F(Exchange, RectangleEndingOnTheLastRowOfAnEmptyLastChunk) {
    // 80 columns and 4 planes: 51 rows a chunk; 102 rows high leaves the last chunk empty.
    ems_available = 0;
    Window* a = window_open(0, 100, 80, 5, 8, 16, 14, false);
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->chunk_count, 3);
    ASSERT_EQ(a->chunks[2], nullptr);
    for_each_part_byte(a, [&](int k, int xb, int y) { vram(k, xb, y) = own_byte(1, k, xb, y); });
    Window* b = window_open(160, 150, 10, 4, 8, 16, 16, false);   // reaches below a
    ASSERT_NE(b, nullptr);
    ASSERT_GE(b->y + b->height, a->y + a->height);
    for_each_part_byte(b, [&](int k, int xb, int y) { vram(k, xb, y) = own_byte(2, k, xb, y); });
    window_raise(a);
    for_each_part_byte(a, [&](int k, int xb, int y) { EXPECT_EQ(vram(k, xb, y), own_byte(1, k, xb, y)); });
    window_close(b);
    window_close(a);
}

}  // namespace
