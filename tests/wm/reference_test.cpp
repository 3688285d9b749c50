// Raising and closing against a reference: a small model of the screen, the stack, every
// window's save-under and the two EMS mapping slots, run through the steps of the window
// manager's algorithms as they are described, byte by byte (capture into an image, the
// recursive exchange with a byte-per-position done map over the nine rectangles where a
// part of one window meets a part of the other, the parts from each window's geometry,
// the image or the save-under written back). Random layouts of windows, wide and narrow,
// shadowed or not, in EMS and conventional memory, are opened, raised and closed, each
// operation first with each of its allocations failing in turn; afterwards everything a
// program could look at must be byte for byte what the reference gives, and a failed
// attempt must have changed nothing.
#include <algorithm>
#include <array>
#include <map>
#include <random>
#include <string>

#include "wm_fixture.h"

namespace {

using wmtest::Screen;

// Where a logical EMS page is shown through a mapping slot; handle 0: nothing of ours.
struct SlotView {
    uint16_t handle = 0;
    int16_t page = 0;
    bool operator==(const SlotView&) const = default;
};

// Everything a program could look at: the screen, the stack, each open window's
// save-under (row by row, plane rows one after the other) and the two mapping slots.
struct Observed {
    Screen screen;
    std::vector<Window*> stack;   // topmost first
    std::map<const Window*, std::vector<uint8_t>> saved;
    SlotView slots[2];
    bool operator==(const Observed&) const = default;
};

int row_bytes(const Window& w) { return w.cols * plane_count; }

// Pixels [x1, x2) x [y1, y2).
struct Rect {
    int x1, y1, x2, y2;
};

// A window's parts from its own geometry, in the order body, right shadow strip, bottom
// shadow strip: its rectangle without the shadow's width on the right and at the bottom,
// and that shadow's width along the right and bottom edges, each shifted by the shadow
// from the top or left edge, so that the top-right and bottom-left corners are in none.
std::array<Rect, 3> parts(const Window& v) {
    const int s = v.shadow, right = v.x + v.width, bottom = v.y + v.height;
    return {Rect{v.x, v.y, right - s, bottom - s}, Rect{right - s, v.y + s, right, bottom},
            Rect{v.x + s, bottom - s, right, bottom}};
}

// Where two rectangles meet (empty: x1 >= x2 or y1 >= y2).
Rect meet(const Rect& a, const Rect& b) {
    return {std::max(a.x1, b.x1), std::max(a.y1, b.y1), std::min(a.x2, b.x2), std::min(a.y2, b.y2)};
}

// The reference, step by step.
struct Reference {
    Observed o;
    // The records as they were opened: the real one is gone once a window is closed.
    std::map<const Window*, Window> records;
    const Window& g(const Window* w) const { return records.at(w); }

    uint8_t& screen_byte(int k, int xb, int y) { return o.screen[k][y * 80 + xb]; }

    // save_under_chunk: an EMS chunk shows through the slot from now on.
    void touch_chunk(const Window* w, int row, int slot) {
        if (g(w).in_ems) o.slots[slot] = {g(w).ems_handle, int16_t(row / g(w).chunk_rows)};
    }

    std::vector<uint8_t> capture(const Window* w) {
        std::vector<uint8_t> bytes(size_t(g(w).height) * row_bytes(g(w)));
        for (int r = 0; r < g(w).height; ++r) {
            touch_chunk(w, r, 0);
            for (int k = 0; k < plane_count; ++k)
                for (int b = 0; b < g(w).cols; ++b)
                    bytes[size_t(r) * row_bytes(g(w)) + k * g(w).cols + b] =
                        screen_byte(k, g(w).x / 8 + b, g(w).y + r);
        }
        return bytes;
    }

    // Rows 0 .. s - 1 without the last s / 8 bytes, rows from height - s without the
    // first s / 8, the rows between whole.
    void restore(const Window* w, const std::vector<uint8_t>& bytes) {
        const int s = g(w).shadow, b8 = s / 8;
        for (int r = 0; r < g(w).height; ++r) {
            touch_chunk(w, r, 0);
            int from = 0, to = g(w).cols;
            if (r < s) to = g(w).cols - b8;
            else if (r >= g(w).height - s) from = b8;
            for (int k = 0; k < plane_count; ++k)
                for (int b = from; b < to; ++b)
                    screen_byte(k, g(w).x / 8 + b, g(w).y + r) =
                        bytes[size_t(r) * row_bytes(g(w)) + k * g(w).cols + b];
        }
    }

    void push(Window* w) { o.stack.insert(o.stack.begin(), w); }
    Window* pop() {
        if (o.stack.empty()) return nullptr;
        Window* w = o.stack.front();
        o.stack.erase(o.stack.begin());
        return w;
    }

    // window_release: a frame showing a page of the freed handle shows none of ours.
    void release(const Window* w) {
        for (SlotView& s : o.slots)
            if (g(w).in_ems && s.handle == g(w).ems_handle) s = {};
        o.saved.erase(w);
        records.erase(w);
    }

    void exchange_rect(const Window* w, std::vector<uint8_t>& image, const Window* p,
                       std::vector<uint8_t>& map, int x1, int y1, int x2, int y2) {
        if (x1 >= x2 || y1 >= y2) return;
        std::vector<uint8_t>& ws = o.saved[w];
        std::vector<uint8_t>& ps = o.saved[p];
        for (int y = y1; y < y2; ++y) {
            touch_chunk(w, y - g(w).y, 0);
            touch_chunk(p, y - g(p).y, 1);
            for (int c = x1 / 8; c < x2 / 8; ++c) {
                const int bw = c - g(w).x / 8, bp = c - g(p).x / 8;
                uint8_t& done = map[size_t(y - g(w).y) * g(w).cols + bw];
                if (done) continue;
                for (int k = 0; k < plane_count; ++k) {
                    uint8_t& W = ws[size_t(y - g(w).y) * row_bytes(g(w)) + k * g(w).cols + bw];
                    uint8_t& I = image[size_t(y - g(w).y) * row_bytes(g(w)) + k * g(w).cols + bw];
                    uint8_t& Q = ps[size_t(y - g(p).y) * row_bytes(g(p)) + k * g(p).cols + bp];
                    const uint8_t t = Q;
                    Q = W;
                    W = I;
                    I = t;
                }
                done = 1;
            }
        }
    }

    bool exchange_above(Window* w, std::vector<uint8_t>& image, std::vector<uint8_t>& map) {
        Window* p = pop();
        if (p == nullptr) return false;
        if (p == w) return true;
        if (!exchange_above(w, image, map)) {
            push(p);
            return false;
        }
        // Each part of w met with each part of p, w's parts the outer loop.
        for (const Rect& a : parts(g(w)))
            for (const Rect& b : parts(g(p))) {
                const Rect r = meet(a, b);
                exchange_rect(w, image, p, map, r.x1, r.y1, r.x2, r.y2);
            }
        push(p);
        return true;
    }

    // The image of w, with w out of the stack; false (nothing changed) when w is not in it.
    bool take_out(Window* w, std::vector<uint8_t>& image) {
        std::vector<uint8_t> map(size_t(g(w).height) * g(w).cols, 0);
        image = capture_image(w);
        return exchange_above(w, image, map);
    }
    // The image is a conventional window: its capture maps nothing.
    std::vector<uint8_t> capture_image(const Window* w) {
        const SlotView kept[2] = {o.slots[0], o.slots[1]};
        std::vector<uint8_t> image = capture(w);
        o.slots[0] = kept[0];
        o.slots[1] = kept[1];
        return image;
    }

    void open(Window* w) {
        records[w] = *w;
        push(w);
        o.saved[w] = capture(w);
    }

    void raise(Window* w) {
        if (!o.stack.empty() && o.stack.front() == w) return;
        std::vector<uint8_t> image;
        if (!take_out(w, image)) return;
        restore_image(w, image);
        push(w);
    }
    void restore_image(const Window* w, const std::vector<uint8_t>& image) {
        const SlotView kept[2] = {o.slots[0], o.slots[1]};
        restore(w, image);
        o.slots[0] = kept[0];
        o.slots[1] = kept[1];
    }

    void close(Window* w) {
        if (!o.stack.empty() && o.stack.front() == w) {
            pop();
        } else {
            std::vector<uint8_t> image;
            if (!take_out(w, image)) return;
        }
        restore(w, o.saved[w]);
        release(w);
    }
};

// The parts cover a window's rectangle but its two transparent corners, pixel by pixel.
TEST(ReferenceParts, TheRectangleButItsTransparentCorners) {
    for (const int16_t shadow : {0, 8}) {
        Window v{};
        v.x = 16;
        v.y = 4;
        v.width = 40;
        v.height = 30;
        v.shadow = shadow;
        for (int y = v.y - 2; y < v.y + v.height + 2; ++y)
            for (int x = v.x - 2; x < v.x + v.width + 2; ++x) {
                const bool inside = x >= v.x && x < v.x + v.width && y >= v.y && y < v.y + v.height;
                const bool top_right = x >= v.x + v.width - shadow && y < v.y + shadow;
                const bool bottom_left = x < v.x + shadow && y >= v.y + v.height - shadow;
                int covering = 0;
                for (const Rect& r : parts(v)) covering += x >= r.x1 && x < r.x2 && y >= r.y1 && y < r.y2;
                EXPECT_EQ(covering > 0, inside && !top_right && !bottom_left) << x << "," << y << " shadow " << shadow;
                // Only the bottom-right square of the shadow is in two parts.
                const bool square = x >= v.x + v.width - shadow && y >= v.y + v.height - shadow;
                EXPECT_LE(covering, inside && square ? 2 : 1) << x << "," << y << " shadow " << shadow;
            }
    }
}

struct RefParam {
    int16_t planes;
    uint16_t ems_pages;
    uint32_t seed;
};

std::ostream& operator<<(std::ostream& os, const RefParam& p) {
    return os << p.planes << " planes, " << p.ems_pages << " EMS pages, seed " << p.seed;
}

class AgainstReference : public wmtest::WmTest, public ::testing::WithParamInterface<RefParam> {
protected:
    AgainstReference() : WmTest(wmtest::config_with(GetParam().ems_pages, 2048)) {}

    void SetUp() override {
        use_planes(GetParam().planes);
        detected = ems_available;
        fill_background(GetParam().seed);
        rng.seed(GetParam().seed);
        ref.o = observe();
    }

    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

    SlotView slot_view(int slot) const {
        for (const auto& f : machine.ems.frames) {
            if (f.physical != ems_page_table[slot][1] || f.mapped == nullptr) continue;
            const auto& handles = machine.ems.handles;
            for (size_t handle = 0; handle < handles.size(); ++handle)
                for (size_t i = 0; i < handles[handle].size(); ++i)
                    if (handles[handle][i].data() == f.mapped)
                        return {uint16_t(handle), int16_t(i)};
        }
        return {};
    }

    // Read from where the store keeps it, without mapping anything.
    std::vector<uint8_t> saved_bytes(const Window* w) const {
        std::vector<uint8_t> bytes;
        for (int r = 0; r < w->height; ++r) {
            const int i = r / w->chunk_rows;
            const uint8_t* chunk = w->in_ems ? machine.ems.handles.at(w->ems_handle)[i].data()
                                             : w->chunks[i];
            const uint8_t* row = chunk + size_t(r % w->chunk_rows) * row_bytes(*w);
            bytes.insert(bytes.end(), row, row + row_bytes(*w));
        }
        return bytes;
    }

    Observed observe() const {
        Observed o{screen(), wmtest::stack_list(), {}, {slot_view(0), slot_view(1)}};
        for (Window* w : o.stack) o.saved[w] = saved_bytes(w);
        return o;
    }

    std::string describe(const Observed& got, const Observed& want) const {
        for (int k = 0; k < 4; ++k)
            for (int i = 0; i < pc98::PLANE_BYTES; ++i)
                if (got.screen[k][i] != want.screen[k][i])
                    return "screen differs: plane " + std::to_string(k) + " byte column " +
                           std::to_string(i % 80) + " row " + std::to_string(i / 80);
        if (got.stack != want.stack) return "stack differs";
        for (const auto& [w, bytes] : want.saved) {
            const auto it = got.saved.find(w);
            if (it == got.saved.end()) return "a window is missing";
            for (size_t i = 0; i < bytes.size(); ++i)
                if (it->second[i] != bytes[i])
                    return "save-under of the window at " + std::to_string(w->x) + "," +
                           std::to_string(w->y) + " differs at row " +
                           std::to_string(i / row_bytes(*w));
        }
        if (!(got.slots[0] == want.slots[0])) return "mapping slot 0 differs";
        if (!(got.slots[1] == want.slots[1])) return "mapping slot 1 differs";
        return got == want ? "" : "differs";
    }

    // Runs op with allocation n failing, n = 1, 2, ... until it succeeds (a failure must
    // change nothing; without `sweep` the first try has none failing), then the
    // reference's step, and compares.
    template <typename Op, typename Done, typename Step>
    void run(const std::string& what, bool sweep, Op op, Done succeeded, Step reference_step) {
        for (uint64_t n = sweep ? 1 : 0;; ++n) {
            // (Without a sweep a failure fails the test at once: nothing to compare with.)
            const Observed before = sweep ? observe() : Observed{};
            machine.memory.fail_nth(n);
            op();
            const bool fired = n != 0 && machine.memory.fail_countdown == 0;
            machine.memory.fail_nth(0);
            if (succeeded()) break;
            ASSERT_TRUE(fired) << what << ": failed with no allocation failing";
            ASSERT_EQ(describe(observe(), before), "") << what << ", allocation " << n << " failing";
        }
        reference_step();
        ASSERT_EQ(describe(observe(), ref.o), "") << what;
    }

    void open_one() {
        const bool shadowed = pick(0, 1) == 1;
        const bool wide = pick(0, 3) == 0;   // more than 64 byte columns
        const auto cols = static_cast<int16_t>(wide ? pick(64, 79) : pick(1, 40));
        const auto rows = static_cast<int16_t>(pick(0, wide ? 6 : 12));
        const auto cell_h = static_cast<int16_t>(pick(0, 2) * 2 + 16);
        const auto title_h = static_cast<int16_t>(pick(0, 24));
        const auto x = static_cast<int16_t>(pick(0, 600));
        const auto y = static_cast<int16_t>(pick(0, 380));
        ems_available = detected != 0 && pick(0, 2) != 0 ? 1 : 0;
        // An open that meets a failure in EMS goes on in conventional memory, so only some
        // are swept, or few windows would be in EMS.
        open_at(x, y, cols, rows, cell_h, title_h, shadowed, pick(0, 2) == 0);
    }

    Window* open_at(int16_t x, int16_t y, int16_t cols, int16_t rows, int16_t cell_h, int16_t title_h, bool shadowed,
                    bool sweep) {
        Window* opened = nullptr;
        run(
            "open", sweep, [&] { opened = window_open(x, y, cols, rows, 8, cell_h, title_h, shadowed); },
            [&] { return opened != nullptr; }, [&] { ref.open(opened); });
        if (opened == nullptr || HasFatalFailure()) return nullptr;
        (opened->in_ems ? in_ems : in_conv) += 1;
        // The window's own picture, painted while it is on top.
        for (int r = 0; r < opened->height; ++r)
            for (int b = 0; b < opened->cols; ++b)
                for (int k = 0; k < plane_count; ++k) {
                    const auto v = static_cast<uint8_t>(rng());
                    vram(k, opened->x / 8 + b, opened->y + r) = v;
                    ref.screen_byte(k, opened->x / 8 + b, opened->y + r) = v;
                }
        return opened;
    }

    void raise_one() {
        Window* w = ref.o.stack[size_t(pick(0, int(ref.o.stack.size()) - 1))];
        if (w != ref.o.stack.front()) ++covered;
        raise(w, true);
    }

    void raise(Window* w, bool sweep) {
        run(
            "raise", sweep, [&] { window_raise(w); }, [&] { return window_stack == w; }, [&] { ref.raise(w); });
    }

    void close_one() {
        Window* w = ref.o.stack[size_t(pick(0, int(ref.o.stack.size()) - 1))];
        if (w != ref.o.stack.front()) ++covered;
        close(w, true);
    }

    void close(Window* w, bool sweep) {
        const auto open_now = [&] {
            const auto now = wmtest::stack_list();
            return std::find(now.begin(), now.end(), w) != now.end();
        };
        run("close", sweep, [&] { window_close(w); }, [&] { return !open_now(); }, [&] { ref.close(w); });
    }

    std::mt19937 rng;
    Reference ref;
    uint16_t detected = 0;
    int in_ems = 0, in_conv = 0, covered = 0;
};

TEST_P(AgainstReference, RaiseAndCloseLeaveWhatTheDescribedStepsLeave) {
    for (int step = 0; step < 80 && !HasFatalFailure(); ++step) {
        const int choice = pick(0, 9);
        if (ref.o.stack.empty() || (choice < 3 && ref.o.stack.size() < 7))
            open_one();
        else if (choice < 7)
            raise_one();
        else
            close_one();
    }
    while (!ref.o.stack.empty() && !HasFatalFailure()) close_one();
    EXPECT_GT(covered, 5);
    EXPECT_GT(in_conv, 0);
    if (detected != 0) {
        EXPECT_GT(in_ems, 0);
    }
}

std::vector<RefParam> ref_params() {
    std::vector<RefParam> params;
    for (uint32_t seed = 1; seed <= 2; ++seed) {
        params.push_back({4, 256, seed});
        params.push_back({3, 256, seed});
        params.push_back({4, 0, seed});    // no EMS driver: all in conventional memory
        params.push_back({4, 12, seed});   // EMS runs short: some fall back
    }
    return params;
}

INSTANTIATE_TEST_SUITE_P(RandomLayouts, AgainstReference, ::testing::ValuesIn(ref_params()));

// Two shadowed windows in EMS, the upper one moved across the lower one a row at a time:
// which pair of parts meets last, and in which chunks of the two stores that meeting ends,
// is what the mapping slots show after an exchange. Their height puts a boundary of their
// stores' two chunks inside the bottom shadow strip, where the last rows of the meetings of
// different parts fall into different chunks. Each position raises the lower window
// (exchanging it with the upper) and closes the upper one, now below (the other way).
class Meetings : public AgainstReference {};

TEST_P(Meetings, EveryRowOfOverlapLeavesTheSlotsTheReferenceDoes) {
    ASSERT_NE(detected, 0);
    ems_available = 1;
    constexpr int16_t COLS = 70, CELL_H = 18;   // 71 columns with the shadow's
    const int chunk_rows = 16384 / ((COLS + 1) * plane_count);
    // rows x 18 + title + 8 (shadow) + 8 = a chunk and 4 rows.
    const int height = chunk_rows + 4;
    const auto rows = static_cast<int16_t>((height - 16) / CELL_H);
    const auto title_h = static_cast<int16_t>(height - 16 - rows * CELL_H);
    // Low enough that the upper window, from above it to below it, stays on the screen.
    Window* w = open_at(32, static_cast<int16_t>(height - 1), COLS, rows, CELL_H, title_h, true, false);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->in_ems);
    ASSERT_EQ(w->height, height);
    for (const int16_t dx : {-8, 0, 8})
        for (int dy = 1 - w->height; dy < w->height && !HasFatalFailure(); ++dy) {
            Window* p = open_at(static_cast<int16_t>(w->x + dx), static_cast<int16_t>(w->y + dy), COLS, rows, CELL_H,
                                title_h, true, false);
            ASSERT_NE(p, nullptr);
            ASSERT_TRUE(p->in_ems);
            raise(w, false);
            close(p, false);
        }
}

INSTANTIATE_TEST_SUITE_P(Overlaps, Meetings, ::testing::Values(RefParam{4, 256, 1}, RefParam{3, 256, 1}));

}  // namespace
