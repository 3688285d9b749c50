// Disk images against folders: what opening a 512 MB hard-disk image (a sparse HDI file
// with a FAT16 partition of 2048-byte sectors and ten slot files in \GAMES\ZK) adds to
// the start-up, which is all the image-specific work before the slot menu (format,
// partition table, boot sector, the search for the slot folder), and a save inside the
// image (backup and slot file written whole and flushed) against the same save in a
// folder. The image is made once by mkfs.fat and mcopy.
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <benchmark/benchmark.h>

#include "app/app.h"
#include "cli/place.h"
#include "pc98/machine.h"
#include "session.h"

namespace {

namespace fs = std::filesystem;

constexpr uint64_t IMAGE_BYTES = 512ull << 20;
constexpr uint32_t HEADER = 4096, HEADS = 8, SECTORS = 17, SECTOR = 512;

// The benchmark's folder: ten slot files, and the image holding the same ten.
struct Places {
    std::string folder, image;
    Places() {
        char pattern[] = "/tmp/zkedit-image-bench-XXXXXX";
        const std::string dir = mkdtemp(pattern);
        folder = dir + "/folder";
        image = dir + "/game.hdi";
        fs::create_directory(folder);
        std::mt19937 rng(1);
        for (int n = 0; n < 10; ++n) {
            std::string bytes(2326, '\0');
            for (char& c : bytes) c = static_cast<char>(rng());
            std::ofstream(folder + "/SAVE" + std::to_string(n) + ".ZKN", std::ios::binary) << bytes;
        }
        const uint32_t cylinders = static_cast<uint32_t>((IMAGE_BYTES - HEADER) / (HEADS * SECTORS * SECTOR));
        const uint64_t disk = uint64_t{cylinders} * HEADS * SECTORS * SECTOR;
        const uint64_t part = HEADER + uint64_t{HEADS} * SECTORS * SECTOR;   // cylinder 1
        fs::resize_file((std::ofstream(image), image), HEADER + disk);
        std::fstream f(image, std::ios::in | std::ios::out | std::ios::binary);
        auto le32 = [&](uint32_t at, uint32_t v) {
            f.seekp(at);
            for (int i = 0; i < 4; ++i) f.put(static_cast<char>(v >> (8 * i)));
        };
        le32(0x08, HEADER), le32(0x0C, static_cast<uint32_t>(disk)), le32(0x10, SECTOR);
        le32(0x14, SECTORS), le32(0x18, HEADS), le32(0x1C, cylinders);
        // DOS from cylinder 1 to the last
        const char entry[16] = {'\xA0', '\x91', 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0,
                                static_cast<char>((cylinders - 1) & 0xFF), static_cast<char>((cylinders - 1) >> 8)};
        f.seekp(HEADER + SECTOR);
        f.write(entry, sizeof entry);
        f.close();
        const uint64_t sectors = (disk - (part - HEADER)) / 2048;
        const std::string at = "'" + image + "@@" + std::to_string(part) + "'";
        const std::string commands =
            "mkfs.fat -S 2048 -F 16 --offset=" + std::to_string(part / 2048) + " '" + image + "' " +
            std::to_string(sectors * 2) + " >/dev/null && export MTOOLS_SKIP_CHECK=1 && mmd -i " + at +
            " ::/GAMES ::/GAMES/ZK && mcopy -i " + at + " '" + folder + "'/SAVE* ::/GAMES/ZK/";
        if (std::system(commands.c_str()) != 0) std::fprintf(stderr, "image bench: cannot make the image\n");
    }
};

const Places& places() {
    static const Places p;
    return p;
}

void open_place(benchmark::State& state, const std::string& where) {
    for (auto _ : state) {
        host::PlaceResult r = host::resolve_place(where);
        if (!r.error.empty()) state.SkipWithError(r.error.c_str());
        benchmark::DoNotOptimize(r);
    }
}
void BM_OpenFolderPlace(benchmark::State& state) { open_place(state, places().folder); }
void BM_OpenImagePlace512MB(benchmark::State& state) { open_place(state, places().image); }
BENCHMARK(BM_OpenFolderPlace)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenImagePlace512MB)->Unit(benchmark::kMicrosecond);

// The editor's save of slot 1 (backup, then slot file), the place opened once.
void save(benchmark::State& state, const std::string& where) {
    host::PlaceResult r = host::resolve_place(where);
    pc98::MachineConfig config = bench::config();
    host::configure_machine(r.place, config);
    pc98::Machine machine(config);
    SaveImage loaded{}, working{};
    if (read_slot_file(1, &loaded, pc98::OpenMode::read) != SlotError::done) state.SkipWithError("no slot");
    working = loaded;
    const uint8_t slot[] = "SAVE1.ZKN";
    uint8_t backup[10];
    make_backup_name(1, backup);
    for (auto _ : state) {
        ++working.expansions[0];
        if (write_slot_files(slot, backup, &loaded, &working) != SlotError::done) state.SkipWithError("save failed");
    }
}
void BM_SaveInFolder(benchmark::State& state) { save(state, places().folder); }
void BM_SaveInImage512MB(benchmark::State& state) { save(state, places().image); }
BENCHMARK(BM_SaveInFolder)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_SaveInImage512MB)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
