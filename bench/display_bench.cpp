// Throughput of the display layer's writers: put_char for single-byte and kanji text,
// and tile_fill of the whole screen beside a memset of the same number of plane bytes.
#include <cstring>

#include <benchmark/benchmark.h>

#include "bench/session.h"

namespace {

// Writes a line of text over and over across the 25 rows of the root window.
void write_text(benchmark::State& state, const uint8_t* line, size_t bytes, size_t chars) {
    bench::StartedDisplay display;
    int16_t row = 0;
    for (auto _ : state) {
        put_string_at(&root_window, 0, row, line);
        row = int16_t((row + 1) % 25);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations() * chars));
    state.SetBytesProcessed(int64_t(state.iterations() * bytes));
}

void BM_PutCharSingleByte(benchmark::State& state) {
    const uint8_t* line =
        "The quick brown fox jumps over the lazy dog 0123456789 ABCDEFGHIJKLMNOPQRSTUVWXY"_sj;
    const size_t n = std::strlen(reinterpret_cast<const char*>(line));
    write_text(state, line, n, n);
}
BENCHMARK(BM_PutCharSingleByte);

void BM_PutCharKanji(benchmark::State& state) {
    const uint8_t* line =
        "漢字表示速度試験武器攻撃力残弾数消費量保存読込終了確認画面窓枠文字列漢字表示速度"_sj;
    const size_t n = std::strlen(reinterpret_cast<const char*>(line));
    write_text(state, line, n, n / 2);
}
BENCHMARK(BM_PutCharKanji);

// The whole screen through tile_fill, and the same 4 x 32000 bytes through memset.
void BM_TileFillScreen(benchmark::State& state) {
    bench::StartedDisplay display;
    for (auto _ : state) {
        tile_fill(0, 0, 639, 399, 64, desktop_tile);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations() * 4 * 32000));
}
BENCHMARK(BM_TileFillScreen);

void BM_MemsetScreen(benchmark::State& state) {
    bench::StartedDisplay display;
    uint8_t value = 0;
    for (auto _ : state) {
        for (int p = 0; p < 4; ++p) std::memset(plane_table[p], value, 32000);
        ++value;
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations() * 4 * 32000));
}
BENCHMARK(BM_MemsetScreen);

}  // namespace
