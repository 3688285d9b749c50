// The window manager's copies: opening and closing a 53x12 shadowed window (the slot
// editor's weapon window) with its save-under in EMS and in conventional memory, and
// raising the lowest of three overlapping windows; each counts the bytes it moves, so
// that its bytes per second set beside those of a memcpy of as many bytes give the ratio
// to memcpy.
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/session.h"
#include "wm/copy.h"

namespace {

// The weapon window: 52 + 1 columns, 254 rows, 4 planes.
constexpr int16_t COLS = 52, ROWS = 12, CELL_H = 18, TITLE_H = 22;
constexpr int64_t WINDOW_BYTES = int64_t(COLS + 1) * 254 * 4;

Window* open_weapon_window(int16_t x, int16_t y) {
    return window_open(x, y, COLS, ROWS, 8, CELL_H, TITLE_H, true);
}

void open_close(benchmark::State& state, uint16_t use_ems) {
    bench::StartedDisplay session;
    ems_available = use_ems ? ems_available : 0;
    for (auto _ : state) {
        Window* w = open_weapon_window(120, 48);
        if (w == nullptr || w->in_ems != use_ems) {
            state.SkipWithError("window not opened in the store asked for");
            break;
        }
        window_close(w);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * 2 * WINDOW_BYTES);
}

void BM_OpenCloseEms(benchmark::State& state) { open_close(state, 1); }
BENCHMARK(BM_OpenCloseEms);

void BM_OpenCloseConventional(benchmark::State& state) { open_close(state, 0); }
BENCHMARK(BM_OpenCloseConventional);

// Byte positions (row, byte column) of w's rectangle that the windows above exchange:
// those of w's body and shadow strips lying in a body or shadow strip of one of them.
// The transparent corners are exchanged by no one.
int64_t exchanged_positions(const Window& w, const std::vector<const Window*>& above) {
    auto in_part = [](const Window& v, int x, int y) {
        const int x2 = v.x + v.width, y2 = v.y + v.height, s = v.shadow;
        if (x < v.x || x >= x2 || y < v.y || y >= y2) return false;
        const bool right = x >= x2 - s, bottom = y >= y2 - s;
        if (right && y < v.y + s) return false;    // top-right corner
        if (bottom && x < v.x + s) return false;   // bottom-left corner
        return true;
    };
    int64_t count = 0;
    for (int y = w.y; y < w.y + w.height; ++y) {
        for (int x = w.x; x < w.x + w.width; x += 8) {
            if (!in_part(w, x, y)) continue;
            for (const Window* p : above) {
                if (in_part(*p, x, y)) {
                    ++count;
                    break;
                }
            }
        }
    }
    return count;
}

// The three windows of the raise, at (40, 40), (80, 72) and (120, 104).
constexpr int16_t RAISE_AT[3][2] = {{40, 40}, {80, 72}, {120, 104}};

// What a raise moves: it exchanges straight with the screen, so for each byte exchanged
// with a window above three bytes are written (the screen, the raised window's
// save-under, the save-under of the window above), per plane; bytes no window above
// covers are left where they are. Each raise makes another of the three lowest, so the
// figure is the average over the three arrangements.
int64_t raise_moved_bytes() {
    Window windows[3] = {};
    for (int i = 0; i < 3; ++i) {
        windows[i].x = RAISE_AT[i][0];
        windows[i].y = RAISE_AT[i][1];
        windows[i].width = (COLS + 1) * 8;
        windows[i].height = 254;
        windows[i].shadow = 8;
    }
    int64_t bytes = 0;
    for (int i = 0; i < 3; ++i)
        bytes += 3 * 4 * exchanged_positions(windows[i], {&windows[(i + 1) % 3], &windows[(i + 2) % 3]});
    return bytes / 3;
}

// Raising the lowest of three overlapping windows; each raise makes another one lowest,
// so the three arrangements come in turn.
void raise_lowest(benchmark::State& state, uint16_t use_ems) {
    bench::StartedDisplay session;
    ems_available = use_ems ? ems_available : 0;
    Window* windows[3];
    for (int i = 0; i < 3; ++i) {
        windows[i] = open_weapon_window(RAISE_AT[i][0], RAISE_AT[i][1]);
        if (windows[i] == nullptr || plane_count != 4) {
            state.SkipWithError("windows not opened");
            return;
        }
    }
    for (auto _ : state) {
        Window* lowest = window_stack;
        while (lowest->next != nullptr) lowest = lowest->next;
        window_raise(lowest);
        benchmark::ClobberMemory();
    }
    const int64_t moved = raise_moved_bytes();
    state.SetBytesProcessed(state.iterations() * moved);
    state.counters["moved_bytes"] = benchmark::Counter(double(moved));
    for (Window* w : windows) window_close(w);
}
void BM_RaiseLowestOfThree(benchmark::State& state) { raise_lowest(state, 1); }
BENCHMARK(BM_RaiseLowestOfThree);
void BM_RaiseLowestOfThreeConv(benchmark::State& state) { raise_lowest(state, 0); }
BENCHMARK(BM_RaiseLowestOfThreeConv);

// As many bytes as a raise moves, through one memcpy.
void BM_MemcpyRaiseBytes(benchmark::State& state) {
    const int64_t moved = raise_moved_bytes();
    const auto bytes = static_cast<size_t>(moved);
    std::vector<uint8_t> from(bytes, 0x5A), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), to.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * moved);
}
BENCHMARK(BM_MemcpyRaiseBytes);

// The floor that the shapes of the rows set: as many plane bytes as a raise exchanges,
// rotated three ways (screen, one save-under, another) in rows as wide as the lowest
// window and the one above it overlap (48 bytes): screen rows out of 80-byte lines of
// four 32000-byte planes, save-under rows 53 bytes wide with the four planes of a pixel
// row one after another. No done map, no bands, no chunks. A row's 48 bytes are a 32-byte
// and a 16-byte block in each of the three places, all six loaded before any is stored,
// in the AVX2 form the raise runs, a row's four planes one after another: the fastest of
// the forms tried (see docs/performance.md).
constexpr int FLOOR_ROW = COLS + 1, FLOOR_LINES = 254, FLOOR_LINE = 80, FLOOR_PLANE = 32000,
              FLOOR_PLANES = 4;
constexpr int FLOOR_N = FLOOR_ROW - (RAISE_AT[1][0] - RAISE_AT[0][0]) / 8;
static_assert(FLOOR_N == 48, "the floor's rows are a 32-byte and a 16-byte block");

WM_COPY_CLONES void rotate_floor_rows(uint8_t* screen, uint8_t* below, uint8_t* above, int rows) {
    using wm_copy::Block, wm_copy::load, wm_copy::store;
    for (int y = 0; y < rows; ++y)
        for (int k = 0; k < FLOOR_PLANES; ++k) {
            uint8_t* s = screen + k * FLOOR_PLANE + (RAISE_AT[1][1] + y) * FLOOR_LINE +
                         RAISE_AT[1][0] / 8;
            uint8_t* w = below + (y * FLOOR_PLANES + k) * FLOOR_ROW + FLOOR_ROW - FLOOR_N;
            uint8_t* q = above + (y * FLOOR_PLANES + k) * FLOOR_ROW;
            const Block<32> q0 = load<32>(q), w0 = load<32>(w), s0 = load<32>(s);
            const Block<16> q1 = load<16>(q + 32), w1 = load<16>(w + 32), s1 = load<16>(s + 32);
            store<32>(q, w0);
            store<16>(q + 32, w1);
            store<32>(w, s0);
            store<16>(w + 32, s1);
            store<32>(s, q0);
            store<16>(s + 32, q1);
        }
}

void BM_RotateRaiseRows(benchmark::State& state) {
    const int64_t positions = raise_moved_bytes() / (3 * FLOOR_PLANES);
    const int rows = static_cast<int>((positions + FLOOR_N - 1) / FLOOR_N);
    std::vector<uint8_t> screen(FLOOR_PLANES * FLOOR_PLANE, 0x5A),
        below(FLOOR_ROW * FLOOR_PLANES * FLOOR_LINES, 0x33),
        above(FLOOR_ROW * FLOOR_PLANES * FLOOR_LINES, 0x77);
    for (auto _ : state) {
        rotate_floor_rows(screen.data(), below.data(), above.data(), rows);
        benchmark::ClobberMemory();
    }
    const int64_t moved = int64_t(rows) * FLOOR_N * FLOOR_PLANES * 3;
    state.SetBytesProcessed(state.iterations() * moved);
    state.counters["moved_bytes"] = benchmark::Counter(double(moved));
}
BENCHMARK(BM_RotateRaiseRows);

// The same bytes through memcpy: the window's bytes copied out and back.
void BM_MemcpyWindowTwice(benchmark::State& state) {
    std::vector<uint8_t> screen(WINDOW_BYTES, 0x5A), store(WINDOW_BYTES);
    for (auto _ : state) {
        std::memcpy(store.data(), screen.data(), store.size());
        benchmark::ClobberMemory();
        std::memcpy(screen.data(), store.data(), store.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * 2 * WINDOW_BYTES);
}
BENCHMARK(BM_MemcpyWindowTwice);

// The same bytes as the window takes them from the planes: a row of 53 bytes at a time
// out of 80-byte lines of four 32000-byte planes, into a packed store and back.
void BM_MemcpyWindowRowsTwice(benchmark::State& state) {
    constexpr int ROW_BYTES = COLS + 1, LINES = 254, LINE = 80, PLANE = 32000;
    std::vector<uint8_t> planes(4 * PLANE, 0x5A), store(WINDOW_BYTES);
    for (auto _ : state) {
        uint8_t* to = store.data();
        for (int p = 0; p < 4; ++p)
            for (int y = 0; y < LINES; ++y, to += ROW_BYTES)
                std::memcpy(to, &planes[p * PLANE + (48 + y) * LINE + 15], ROW_BYTES);
        benchmark::ClobberMemory();
        const uint8_t* from = store.data();
        for (int p = 0; p < 4; ++p)
            for (int y = 0; y < LINES; ++y, from += ROW_BYTES)
                std::memcpy(&planes[p * PLANE + (48 + y) * LINE + 15], from, ROW_BYTES);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * 2 * WINDOW_BYTES);
}
BENCHMARK(BM_MemcpyWindowRowsTwice);

}  // namespace
