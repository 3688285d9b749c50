// Turning the four graphics planes into an RGB frame (render_frame, as screenshots and
// the window host do it) beside a memcpy of the same number of bytes in the same run:
// the frame's 640x400 pixels of 4 bytes, and the planes' 4 x 32000 bytes.
#include <cstring>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "pc98/frame.h"
#include "pc98/machine.h"

namespace {

// A machine whose planes hold noise in all 16 colours, a text layer with a line of
// text and the function-key row shown.
class BusyScreen {
public:
    BusyScreen() : machine_(config()) {
        std::mt19937 random(98);
        for (auto& plane : machine_.vram.planes)
            for (int i = 0; i < pc98::PLANE_BYTES; ++i) plane[i] = static_cast<uint8_t>(random());
        machine_.vram.palette_mode = 2;
        for (int i = 0; i < 16; ++i) machine_.vram.palette[i] = static_cast<uint16_t>(i * 0x111);
        const char line[] = "A:\\>zkedit";
        std::memcpy(machine_.console.text.cells.data(), line, sizeof line - 1);
        machine_.console.text.function_row = true;
    }
    const pc98::Machine& machine() const { return machine_; }

private:
    static pc98::MachineConfig config() {
        pc98::MachineConfig c;
        c.fonts = pc98::FontRom::load();
        return c;
    }
    pc98::Machine machine_;
};

void BM_RenderFrame(benchmark::State& state) {
    BusyScreen screen;
    std::vector<uint32_t> frame(pc98::SCREEN_W * pc98::SCREEN_H);
    for (auto _ : state) {
        pc98::render_frame(screen.machine(), frame.data(), true);
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations() * frame.size() * sizeof(uint32_t)));
}
BENCHMARK(BM_RenderFrame);

void BM_MemcpyBytes(benchmark::State& state) {
    const auto n = static_cast<size_t>(state.range(0));
    std::vector<uint8_t> from(n, 0x5A), to(n);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), n);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations() * n));
}
BENCHMARK(BM_MemcpyBytes)
    ->Arg(pc98::SCREEN_W * pc98::SCREEN_H * 4)   // the RGB frame
    ->Arg(4 * pc98::PLANE_BYTES);                 // the four planes

}  // namespace
