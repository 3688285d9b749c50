// The window host's own work, without the window system: from a key given to the machine
// to the frame that shows its effect, in the weapon form of a sample slot (the program
// takes the key and redraws, the host looks at the screen, converts the changed rectangle
// a slice at a time and puts it, scaled 2 times in a band, into a surface of the window's
// size: as the X11 window takes it, save that Xlib copies the band into its request
// rather than into a surface); a look at an
// unchanged screen (the cost of every idle wake); and start-up to the first frame of the
// slot menu, font ROM built from the installed fonts included.
#include <SDL.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/session.h"
#include "hosts/common/screen_watch.h"
#include "hosts/window/window_host.h"
#include "tools/samples.h"

namespace {

// A folder of the made-up sample slots, made once per run.
const std::string& slot_folder() {
    static const std::string folder = [] {
        auto dir = std::filesystem::temp_directory_path() / ("zk_host_bench_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        for (int slot = 0; slot < int(std::size(samples::sample_slots)); ++slot)
            samples::write_file(dir / samples::sample_slots[slot].file, samples::bytes_of(samples::sample_image(slot)));
        return dir.string();
    }();
    return folder;
}

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// The window's surface at the default scale: 1280x800, 32-bit RGB.
Surface window_sized_surface() {
    return Surface(SDL_CreateRGBSurfaceWithFormat(0, 2 * pc98::SCREEN_W, 2 * pc98::SCREEN_H, 32, SDL_PIXELFORMAT_RGB888));
}

pc98::MachineConfig config(std::shared_ptr<const pc98::FontRom> fonts) {
    pc98::MachineConfig c;
    c.fonts = std::move(fonts);
    c.current_directory = slot_folder();
    return c;
}

// A host whose idle runs `step`; the program is ended by throwing ProgramExit from it.
class StepHost : public pc98::HostPort {
public:
    std::function<void()> step;
    void idle() override { step(); }
    void console_output(const pc98::ConsoleOutput&) override {}
};

void run_program(pc98::Machine& machine, StepHost& host) {
    machine.host = &host;
    try {
        zkedit_main();
    } catch (const pc98::ProgramExit&) {
    }
    machine.host = nullptr;
}

// Keys alternating in the weapon form of slot 1 (reached by DOWN, DOWN, RETURN); each
// iteration gives one and ends when the host has drawn the frame that shows it.
// A key as the window host gives it: a PC-98 key, or a character from text input.
struct Key {
    pc98::HostKey key = pc98::HostKey::esc;
    uint8_t character = 0;
};

void key_to_frame(benchmark::State& state, std::vector<Key> keys) {
    static const auto fonts = pc98::FontRom::load();
    program_reset();
    pc98::Machine machine(config(fonts));
    StepHost host;
    host::ScreenWatch watch;
    host::Painter painter;
    Surface target = window_sized_surface();
    host::SurfaceCanvas canvas(target.get());
    const pc98::HostKey setup[] = {pc98::HostKey::down, pc98::HostKey::down, pc98::HostKey::return_};
    size_t setup_done = 0, given = 0;
    bool waiting = false;
    int64_t changed_pixels = 0;
    host.step = [&] {
        host::Area changed = watch.look(machine);
        if (!changed.empty()) painter.draw(canvas, machine, changed, false);
        if (setup_done < std::size(setup)) {
            machine.console.press(setup[setup_done++]);
            return;
        }
        if (waiting) {
            if (changed.empty()) {
                state.SkipWithError("a key showed no change on the screen");
                throw pc98::ProgramExit{0};
            }
            changed_pixels += int64_t(changed.w) * changed.h;
        }
        if (!state.KeepRunning()) throw pc98::ProgramExit{0};
        const Key& k = keys[given++ % keys.size()];
        if (k.character)
            machine.console.type_byte(k.character);
        else
            machine.console.press(k.key);
        waiting = true;
    };
    run_program(machine, host);
    if (state.iterations() > 0)
        state.counters["changed_px"] = benchmark::Counter(double(changed_pixels) / double(state.iterations()));
    program_reset();
}

// A digit typed into the power field, then HOME CLR blanking the field again. (A move
// between fields shows only at the cursor's next blink, which is the form's timing, not
// the host's.)
void BM_KeyToFrameTypeAndClear(benchmark::State& state) {
    key_to_frame(state, {Key{pc98::HostKey::esc, '5'}, Key{pc98::HostKey::home_clr, 0}});
}
BENCHMARK(BM_KeyToFrameTypeAndClear)->UseRealTime();

// A look at a screen that did not change: what each idle wake of the window host costs
// on our side.
void BM_LookUnchanged(benchmark::State& state) {
    static const auto fonts = pc98::FontRom::load();
    program_reset();
    pc98::Machine machine(config(fonts));
    StepHost host;
    host::ScreenWatch watch;
    host.step = [&] {
        watch.look(machine);
        for (auto _ : state) benchmark::DoNotOptimize(watch.look(machine));
        throw pc98::ProgramExit{0};
    };
    run_program(machine, host);
    program_reset();
}
BENCHMARK(BM_LookUnchanged);

// Start-up as a new process does it: the font ROM opened (from the user's cache, which
// the first run writes), the machine made, the program run to its first wait at the
// slot menu, and that frame converted and drawn whole.
void BM_StartupToMenuFrame(benchmark::State& state) {
    Surface target = window_sized_surface();
    host::SurfaceCanvas canvas(target.get());
    host::Painter painter;
    for (auto _ : state) {
        program_reset();
        pc98::Machine machine(config(pc98::FontRom::open()));
        StepHost host;
        host::ScreenWatch watch;
        host.step = [&] {
            painter.draw(canvas, machine, watch.look(machine), true);
            throw pc98::ProgramExit{0};
        };
        run_program(machine, host);
    }
    program_reset();
}
BENCHMARK(BM_StartupToMenuFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FontRomBuild(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(pc98::FontRom::build());
}
BENCHMARK(BM_FontRomBuild)->Unit(benchmark::kMillisecond);

void BM_FontRomFromCache(benchmark::State& state) {
    pc98::FontRom::open();   // writes the cache when it is not there yet
    for (auto _ : state) benchmark::DoNotOptimize(pc98::FontRom::open());
}
BENCHMARK(BM_FontRomFromCache)->Unit(benchmark::kMillisecond);

// A headless zkedit process from its start to its first wait, where an empty script has
// run out (status 3): loading, the font ROM from the cache, the program's start-up.
void BM_ProcessToFirstWait(benchmark::State& state) {
    char folder[] = "/tmp/zk_bench_XXXXXX";
    if (!mkdtemp(folder)) return state.SkipWithError("no temporary folder");
    std::string script = std::string(folder) + "/empty";
    std::fclose(std::fopen(script.c_str(), "w"));
    char* argv[] = {const_cast<char*>(ZK_PROGRAM), const_cast<char*>("--script"), script.data(), folder, nullptr};
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    for (auto _ : state) {
        pid_t pid = 0;
        int status = 0;
        if (posix_spawn(&pid, argv[0], &quiet, nullptr, argv, environ) != 0 || waitpid(pid, &status, 0) != pid ||
            !WIFEXITED(status) || WEXITSTATUS(status) != 3)
            return state.SkipWithError("zkedit did not end with status 3 at its first wait");
    }
    posix_spawn_file_actions_destroy(&quiet);
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_ProcessToFirstWait)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
