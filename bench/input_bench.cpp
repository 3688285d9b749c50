// The idle cost of the event wait: one pass of wait_event's loop (the zone search over a
// registered menu of ten items, then a poll that finds no key and an unchanged mouse),
// timed per pass while the pointer rests on a zone and while it rests off the items.
#include <benchmark/benchmark.h>

#include "bench/session.h"

namespace {

// A pass that finds nothing new asks the host twice: at the console status and at the
// mouse read. Every second idle ends one benchmark iteration; when the run is over a key
// ends the wait.
class PassHost : public pc98::HostPort {
public:
    explicit PassHost(benchmark::State& state) : state_(state) {}
    void idle() override {
        if (++idles_ % 2 != 0) return;
        if (!state_.KeepRunning()) pc98::machine().console.type_byte(KEY_ESC);
    }
    void console_output(const pc98::ConsoleOutput&) override {}

private:
    benchmark::State& state_;
    uint64_t idles_ = 0;
};

void wait_pass(benchmark::State& state, bool on_zone) {
    bench::StartedDisplay display;
    pc98::Machine& machine = display.machine();
    // The slot menu's window and zones: one column of ten rows of 14 cells.
    Window* w = window_open(160, 80, 16, 10, 8, 18, 20, false);
    HotZone zones[11] = {};
    for (int16_t r = 0; r < 10; ++r) zones[r] = {0, r, 14, 0};
    register_zones(w, zones, 1);
    machine.mouse.move_to(on_zone ? 240 : 20, on_zone ? 163 : 20);

    PassHost host(state);
    machine.host = &host;
    benchmark::DoNotOptimize(wait_event(w, 0));
    machine.host = nullptr;

    unregister_zones(zones);
    window_close(w);
}

void BM_WaitEventPassOnZone(benchmark::State& state) { wait_pass(state, true); }
void BM_WaitEventPassOffZones(benchmark::State& state) { wait_pass(state, false); }

}  // namespace

BENCHMARK(BM_WaitEventPassOnZone);
BENCHMARK(BM_WaitEventPassOffZones);
