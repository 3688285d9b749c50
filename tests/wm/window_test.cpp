// Windows: placement, the save-under's chunk layout, the choice of store, closing the
// top window, the current window, hit-testing and the stack.
#include <algorithm>

#include "wm_fixture.h"

namespace {

using wmtest::Snapshot;
using wmtest::snapshot_difference;
using wmtest::stack_list;

class Windows : public wmtest::WmTest {
protected:
    explicit Windows(const pc98::MachineConfig& config = test::test_config()) : WmTest(config) {}
    void SetUp() override { use_planes(4); }

    Snapshot snapshot() const {
        return {screen(), stack_list(), machine.ems.free_pages, machine.memory.free_bytes};
    }

    // Bytes the allocator took for a block: the request rounded up to whole paragraphs.
    size_t taken(void* block) const { return machine.memory.taken(block); }

    void close_all() {
        while (window_stack != nullptr) window_close(window_stack);
    }
};

struct Placement {
    const char* what;
    int16_t x, y, cols, rows, cell_w, cell_h, title_h;
    bool shadowed;
    int16_t want_x, want_y, want_cols, want_width, want_height;
};

TEST_F(Windows, PlacementRulesApplyInOrder) {
    const Placement cases[] = {
        {"centred, shadow column included; text rows centred in 384", -1, -1, 20, 12, 8, 18, 22,
         true, 232, 84, 21, 168, 254},
        {"any negative x and y centre", -40, -7, 16, 10, 8, 18, 20, false, 256, 102, 16, 128, 208},
        {"moved left to end at 640", 600, 10, 10, 2, 8, 16, 16, false, 560, 10, 10, 80, 56},
        {"moved up so the last row is 399", 40, 380, 20, 1, 8, 18, 22, true, 40, 344, 21, 168, 56},
        {"x rounded down to a byte", 381, 0, 10, 1, 8, 16, 0, false, 376, 0, 10, 80, 24},
        {"rounded after the right clamp", 600, 0, 5, 1, 12, 16, 0, false, 576, 0, 5, 60, 24},
        {"message box", 380, 301, 26, 4, 8, 18, 5, false, 376, 301, 26, 208, 85},
        {"input strip", 0, 384, 80, 0, 8, 16, 8, false, 0, 384, 80, 640, 16},
    };
    for (const Placement& c : cases) {
        SCOPED_TRACE(c.what);
        Window* w = window_open(c.x, c.y, c.cols, c.rows, c.cell_w, c.cell_h, c.title_h, c.shadowed);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->x, c.want_x);
        EXPECT_EQ(w->y, c.want_y);
        EXPECT_EQ(w->cols, c.want_cols);
        EXPECT_EQ(w->width, c.want_width);
        EXPECT_EQ(w->height, c.want_height);
        EXPECT_EQ(w->shadow, c.shadowed ? 8 : 0);
        EXPECT_EQ(w->rows, c.rows);
        EXPECT_EQ(w->cell_w, c.cell_w);
        EXPECT_EQ(w->cell_h, c.cell_h);
        EXPECT_EQ(w->title_h, c.title_h);
        EXPECT_EQ(w->vram_offset, c.want_y * 80 + c.want_x / 8);
        EXPECT_EQ(window_stack, w);
        window_close(w);
    }
}

TEST_F(Windows, CreatedRecordIsZeroFilledAndNotPushed) {
    Window* w = window_create(120, 48, 53, 12, 8, 18, 22, 8, 1);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(window_stack, nullptr);
    EXPECT_EQ(w->next, nullptr);
    EXPECT_EQ(w->fg, 0);
    EXPECT_EQ(w->bg, 0);
    EXPECT_EQ(w->flags, 0);
    EXPECT_EQ(w->attr, 0);
    EXPECT_EQ(w->cur_x, 0);
    EXPECT_EQ(w->cur_y, 0);
    EXPECT_EQ(w->in_ems, 1);
    EXPECT_NE(w->ems_handle, 0);
    EXPECT_TRUE(std::all_of(std::begin(w->chunks), std::end(w->chunks),
                            [](const uint8_t* c) { return c == nullptr; }));
    window_release(w);
}

struct ChunkCase {
    int16_t planes, cols, rows, cell_h, title_h, shadow;
    int16_t want_height, want_chunk_rows, want_chunk_count;
    size_t want_last_bytes;   // 0: the last chunk is empty and has no block
};

TEST_F(Windows, ChunkLayoutInConventionalMemory) {
    const ChunkCase cases[] = {
        {3, 53, 12, 18, 22, 8, 254, 103, 3, 7632},   // the weapon window, 3 planes
        {4, 53, 12, 18, 22, 8, 254, 77, 4, 4876},    // and with 4 planes
        {4, 80, 5, 16, 14, 0, 102, 51, 3, 0},        // an exact multiple: empty last chunk
        {4, 80, 0, 16, 8, 0, 16, 51, 1, 16 * 320},   // a single short chunk
    };
    for (const ChunkCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.planes << " planes, " << c.cols << " columns");
        use_planes(c.planes);
        const size_t before = machine.memory.block_count();
        Window* w = window_create(0, 0, c.cols, c.rows, 8, c.cell_h, c.title_h, c.shadow, 0);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->height, c.want_height);
        EXPECT_EQ(w->chunk_rows, c.want_chunk_rows);
        EXPECT_EQ(w->chunk_count, c.want_chunk_count);
        EXPECT_EQ(w->in_ems, 0);
        for (int i = 0; i < c.want_chunk_count - 1; ++i)
            EXPECT_EQ(taken(w->chunks[i]), 16384u) << "chunk " << i;
        uint8_t* last = w->chunks[c.want_chunk_count - 1];
        if (c.want_last_bytes == 0) {
            EXPECT_EQ(last, nullptr);
        } else {
            ASSERT_NE(last, nullptr);
            EXPECT_EQ(taken(last), (c.want_last_bytes + 15) / 16 * 16);
        }
        for (int i = c.want_chunk_count; i < 10; ++i) EXPECT_EQ(w->chunks[i], nullptr);
        const size_t blocks = size_t(c.want_chunk_count) - (c.want_last_bytes == 0 ? 1 : 0);
        EXPECT_EQ(machine.memory.block_count(), before + 1 + blocks);   // the record too
        window_release(w);
        EXPECT_EQ(machine.memory.block_count(), before);
    }
}

// Capture writes each chunk's rows; the bytes past them are still there for a program to
// read and come zeroed, as the stores hand them out, even where the memory is reused.
TEST_F(Windows, BytesPastTheRowsOfEachChunkComeZeroed) {
    for (const int16_t use_ems : {1, 0}) {
        SCOPED_TRACE(use_ems ? "EMS" : "conventional memory");
        ems_available = use_ems;
        // The weapon window: 77 rows of 212 bytes a chunk leave 60 bytes, the last chunk
        // 23 rows; its store is first used up and dirtied, then made again.
        const auto blocks = [&](Window* w) {
            std::vector<std::pair<uint8_t*, size_t>> list;
            for (int16_t i = 0; i < w->chunk_count; ++i) {
                if (w->in_ems) {
                    list.emplace_back(machine.ems.handles.at(w->ems_handle)[i].data(), 16384);
                } else if (w->chunks[i] != nullptr) {
                    list.emplace_back(w->chunks[i], taken(w->chunks[i]));
                }
            }
            return list;
        };
        Window* w = window_open(120, 48, 52, 12, 8, 18, 22, true);
        ASSERT_NE(w, nullptr);
        ASSERT_EQ(w->in_ems, use_ems);
        for (const auto& [block, bytes] : blocks(w)) std::fill_n(block, bytes, uint8_t(0xA5));
        window_close(w);
        w = window_open(120, 48, 52, 12, 8, 18, 22, true);
        ASSERT_NE(w, nullptr);
        const size_t rows_bytes = size_t(w->chunk_rows) * 212;
        const auto list = blocks(w);
        ASSERT_EQ(list.size(), 4u);
        for (size_t i = 0; i < list.size(); ++i) {
            const size_t from = i + 1 < list.size() ? rows_bytes : 23 * 212;
            const auto [block, bytes] = list[i];
            EXPECT_EQ(std::count(block + from, block + bytes, 0), ptrdiff_t(bytes - from))
                << "chunk " << i;
        }
        window_close(w);
    }
}

TEST_F(Windows, EmptyLastChunkWindowSavesAndRestores) {
    ems_available = 0;
    fill_background(3);
    const auto background = screen();
    Window* w = window_open(0, 100, 80, 5, 8, 16, 14, false);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->chunks[2], nullptr);
    for (int y = w->y; y < w->y + w->height; ++y)
        for (int k = 0; k < 4; ++k) std::fill_n(&vram(k, 0, y), 80, uint8_t(0x5A));
    window_close(w);
    EXPECT_EQ(screen(), background);
}

TEST_F(Windows, WindowNeedingMoreThanTenChunksIsRefused) {
    // 160 bytes a row in 4 planes of 4-pixel cells: 25 rows a chunk, 17 chunks.
    fill_background(5);
    const Snapshot before = snapshot();
    EXPECT_EQ(window_create(0, 0, 160, 24, 4, 16, 8, 0, 0), nullptr);
    EXPECT_EQ(window_create(0, 0, 160, 24, 4, 16, 8, 0, 1), nullptr);
    EXPECT_EQ(window_open(0, 0, 160, 24, 4, 16, 8, false), nullptr);
    EXPECT_EQ(snapshot_difference(snapshot(), before), "");
}

TEST_F(Windows, EmsIsTriedFirstThenConventionalMemory) {
    const uint16_t pages = machine.ems.free_pages;
    Window* in_ems = window_open(120, 48, 52, 12, 8, 18, 22, true);
    ASSERT_NE(in_ems, nullptr);
    EXPECT_EQ(in_ems->in_ems, 1);
    EXPECT_EQ(machine.ems.free_pages, pages - 4);

    ems_available = 0;   // as after a failed detection: no EMS attempt at all
    Window* in_conv = window_open(120, 304, 20, 1, 8, 18, 22, true);
    ASSERT_NE(in_conv, nullptr);
    EXPECT_EQ(in_conv->in_ems, 0);
    EXPECT_EQ(machine.ems.free_pages, pages - 4);

    window_close(in_conv);
    window_close(in_ems);
    EXPECT_EQ(machine.ems.free_pages, pages);
}

class WindowsShortOfEms : public Windows {
protected:
    WindowsShortOfEms() : Windows(wmtest::config_with(3)) {}
};

TEST_F(WindowsShortOfEms, TooFewPagesFallBackToConventionalMemory) {
    ASSERT_EQ(ems_available, 1);
    Window* w = window_open(120, 48, 52, 12, 8, 18, 22, true);   // needs 4 pages
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->in_ems, 0);
    EXPECT_EQ(w->ems_handle, 0);
    EXPECT_EQ(machine.ems.free_pages, 3);
    window_close(w);
}

TEST_F(Windows, FailureAtEveryAllocationLeavesEverythingAsItWas) {
    fill_background(9);
    Window* below = window_open(40, 40, 30, 6, 8, 18, 22, true);
    ASSERT_NE(below, nullptr);
    for (uint16_t use_ems : {0, 1}) {
        ems_available = use_ems;
        SCOPED_TRACE(use_ems ? "EMS first" : "conventional only");
        Window* w = nullptr;
        uint64_t n = 1;
        for (;; ++n) {
            const Snapshot before = snapshot();
            machine.memory.fail_nth(n);
            w = window_open(120, 48, 52, 12, 8, 18, 22, true);
            const bool fired = machine.memory.fail_countdown == 0;
            machine.memory.fail_nth(0);
            if (w != nullptr) break;
            EXPECT_TRUE(fired);
            EXPECT_EQ(snapshot_difference(snapshot(), before), "") << "allocation " << n;
        }
        // EMS: the record's failure is answered by a retry in conventional memory.
        // Conventional: the record and the four chunks can each fail.
        EXPECT_EQ(n, use_ems ? 1u : 6u);
        window_close(w);
    }
    window_close(below);
}

class WindowsInLittleMemory : public Windows {
protected:
    WindowsInLittleMemory() : Windows(wmtest::config_with(0, 120)) {}
};

TEST_F(WindowsInLittleMemory, ExhaustionLeavesScreenAndStackUnchanged) {
    ASSERT_EQ(ems_available, 0);
    fill_background(11);
    std::vector<Window*> opened;
    for (;;) {
        const Snapshot before = snapshot();
        Window* w = window_open(int16_t(8 * opened.size()), 0, 52, 12, 8, 18, 22, true);
        if (w == nullptr) {
            EXPECT_EQ(snapshot_difference(snapshot(), before), "");
            break;
        }
        opened.push_back(w);
    }
    EXPECT_EQ(opened.size(), 2u);   // about 53 KB each
    close_all();
}

TEST_F(Windows, ClosingTheTopWindowRestoresAllButTheTransparentCorners) {
    fill_background(13);
    const auto background = screen();
    Window* w = window_open(120, 48, 52, 12, 8, 18, 22, true);
    ASSERT_NE(w, nullptr);
    for (int y = w->y; y < w->y + w->height; ++y)
        for (int k = 0; k < 4; ++k) std::fill_n(&vram(k, w->x / 8, y), w->cols, uint8_t(0xE7));
    window_close(w);
    const int left = 120 / 8, right = left + 52, bottom = 48 + 254 - 8;
    for (int k = 0; k < 4; ++k)
        for (int y = 0; y < 400; ++y)
            for (int xb = 0; xb < 80; ++xb) {
                const bool corner = (y >= 48 && y < 56 && xb == right) ||
                                    (y >= bottom && y < 48 + 254 && xb == left);
                ASSERT_EQ(vram(k, xb, y), corner ? 0xE7 : background[k][y * 80 + xb])
                    << "plane " << k << " byte " << xb << " row " << y;
            }
    EXPECT_EQ(window_stack, nullptr);
}

TEST_F(Windows, ClosingTheCurrentWindowMakesTheOneBelowCurrent) {
    Window* a = window_open(40, 40, 20, 4, 8, 16, 16, false);
    Window* b = window_open(80, 60, 20, 4, 8, 16, 16, true);
    Window* c = window_open(120, 80, 20, 4, 8, 16, 16, false);
    ASSERT_TRUE(a && b && c);
    current_window = b;          // covered by c: closed through the exchange
    window_close(b);
    EXPECT_EQ(current_window, a);
    EXPECT_EQ(stack_list(), (std::vector<Window*>{c, a}));
    current_window = c;          // the top window
    window_close(c);
    EXPECT_EQ(current_window, a);
    window_close(a);             // the lowest window
    EXPECT_EQ(current_window, nullptr);
    current_window = &root_window;
}

TEST_F(Windows, ClosingAnotherWindowKeepsTheCurrentWindow) {
    Window* a = window_open(40, 40, 20, 4, 8, 16, 16, false);
    Window* b = window_open(80, 60, 20, 4, 8, 16, 16, false);
    ASSERT_TRUE(a && b);
    current_window = a;
    window_close(b);
    EXPECT_EQ(current_window, a);
    window_close(a);
}

TEST_F(Windows, WindowAtFindsTheTopmostRectangleCornersIncluded) {
    Window* a = window_open(40, 40, 20, 4, 8, 16, 16, false);   // 40..199 x 40..127
    Window* b = window_open(160, 32, 20, 4, 8, 16, 16, true);   // 160..327 x 32..127
    ASSERT_TRUE(a && b);
    EXPECT_EQ(window_at(323, 35), b);    // b's top-right transparent corner
    EXPECT_EQ(window_at(163, 125), b);   // b's bottom-left corner, over a
    EXPECT_EQ(window_at(159, 125), a);
    EXPECT_EQ(window_at(40, 40), a);
    EXPECT_EQ(window_at(39, 40), nullptr);
    EXPECT_EQ(window_at(328, 40), nullptr);
    EXPECT_EQ(window_at(200, 128), nullptr);
    EXPECT_EQ(window_at(0, 0), nullptr);   // the root window is never found
    close_all();
}

TEST_F(Windows, StackPushPopAndRelease) {
    EXPECT_EQ(window_pop(), nullptr);
    window_release(nullptr);
    Window* a = window_create(0, 0, 10, 1, 8, 16, 0, 0, 0);
    Window* b = window_create(0, 0, 10, 1, 8, 16, 0, 0, 1);
    ASSERT_TRUE(a && b);
    window_push(a);
    window_push(b);
    EXPECT_EQ(b->next, a);
    EXPECT_EQ(window_pop(), b);
    EXPECT_EQ(b->next, a);   // left as it was
    EXPECT_EQ(window_stack, a);
    EXPECT_EQ(window_pop(), a);
    EXPECT_EQ(window_pop(), nullptr);
    const size_t blocks = machine.memory.block_count();
    const uint16_t pages = machine.ems.free_pages;
    window_release(a);
    window_release(b);
    EXPECT_EQ(machine.memory.block_count(), blocks - 3);   // a's record and chunk, b's record
    EXPECT_EQ(machine.ems.free_pages, pages + 1);
}

}  // namespace
