// The editor's save on a local disk, as a user's save goes: the backup SAVE1.old and the
// slot file SAVE1.ZKN each replaced whole (a new file written, flushed, renamed over the
// old one, the folder flushed), and before the slot file, the history copy of what it
// held (written and flushed the same way in the state folder). Each save changes a
// byte, so that every one is kept. Beside it the same save without the history. The
// folders are made under TMPDIR (default /tmp), which must be on the disk to measure.
#include <stdlib.h>

#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "app/app.h"
#include "safety/history.h"
#include "pc98/machine.h"
#include "session.h"
#include "tools/samples.h"

namespace {

namespace fs = std::filesystem;

void save(benchmark::State& state, bool history) {
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zkedit-save-bench-XXXXXX";
    const fs::path root = mkdtemp(pattern.data());
    fs::create_directory(root / "slots");
    samples::write_file(root / "slots" / "SAVE1.ZKN", samples::bytes_of(samples::sample_image(1)));
    setenv("XDG_STATE_HOME", (root / "state").c_str(), 1);
    {
        pc98::MachineConfig config = bench::config();
        config.current_directory = (root / "slots").string();
        pc98::Machine machine(config);
        if (history) host::keep_history(machine.files, "zk_bench");
        SaveImage loaded{}, working{};
        if (read_slot_file(1, &loaded, pc98::OpenMode::read_write) != SlotError::done) state.SkipWithError("no slot");
        working = loaded;
        uint8_t backup[10];
        make_backup_name(1, backup);
        for (auto _ : state) {
            loaded = working;
            ++working.expansions[0];
            if (write_slot_files(slot_names[1], backup, &loaded, &working) != SlotError::done)
                state.SkipWithError("the save failed");
        }
    }
    unsetenv("XDG_STATE_HOME");
    fs::remove_all(root);
}

void BM_SaveWithHistoryCopy(benchmark::State& state) { save(state, true); }
void BM_SaveWithoutHistoryCopy(benchmark::State& state) { save(state, false); }
BENCHMARK(BM_SaveWithHistoryCopy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveWithoutHistoryCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
