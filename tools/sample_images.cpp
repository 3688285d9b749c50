#include "tools/sample_images.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "image_writers/image_writers.h"
#include "tools/samples.h"

extern char** environ;

namespace samples {

namespace {

namespace fs = std::filesystem;

// Runs a program found on PATH with its arguments as given (no shell), its output
// dropped: true when it ended with status 0.
bool run_tool(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A plain disk of `bytes` bytes whose FAT file system, from sector `first` of
// `sector_size` bytes, mkfs.fat makes with `options` and mcopy fills with the sample
// slots; a hard disk's partition `table` goes into sector 1, after a boot loader's
// marks. Its bytes, empty on failure (error says why).
std::vector<uint8_t> filled_disk(const fs::path& dir, uint64_t bytes, uint32_t sector_size, uint64_t first,
                                 uint64_t sectors, const std::vector<std::string>& options,
                                 const std::vector<uint8_t>& table, std::string& error) {
    const fs::path plain = dir / ".sample-disk.tmp", slot = dir / ".sample-slot.tmp";
    std::vector<uint8_t> disk(bytes, 0);
    if (!table.empty()) {
        const std::vector<uint8_t> loader = imagewriters::boot_loader(sector_size);
        std::copy(loader.begin(), loader.end(), disk.begin());
        std::copy(table.begin(), table.end(), disk.begin() + sector_size);
    }
    std::vector<uint8_t> result;
    if (!write_file(plain, disk)) {
        error = "cannot write " + plain.string();
        return result;
    }
    std::vector<std::string> mkfs{"mkfs.fat", "-S", std::to_string(sector_size), "--offset=" + std::to_string(first)};
    mkfs.insert(mkfs.end(), options.begin(), options.end());
    mkfs.push_back(plain.string());
    mkfs.push_back(std::to_string(sectors * sector_size / 1024));
    bool made = run_tool(mkfs);
    if (!made) error = "mkfs.fat failed (is dosfstools installed?)";
    const std::string volume = plain.string() + "@@" + std::to_string(first * sector_size);
    for (int n = 0; made && n < int(std::size(sample_slots)); ++n) {
        made = write_file(slot, bytes_of(sample_image(n))) &&
               run_tool({"mcopy", "-i", volume, slot.string(), std::string("::") + sample_slots[n].file});
        if (!made) error = "mcopy failed (is mtools installed?)";
    }
    if (made) result = read_file(plain);
    std::error_code ignored;
    fs::remove(plain, ignored);
    fs::remove(slot, ignored);
    return result;
}

bool write_image(const fs::path& path, const std::vector<uint8_t>& bytes, std::string& error) {
    if (write_file(path, bytes)) return true;
    error = "cannot write " + path.string();
    return false;
}

}  // namespace

bool write_sample_images(const fs::path& dir, std::string& error) {
    // mtools would refuse a partition whose geometry it cannot match to a drive.
    setenv("MTOOLS_SKIP_CHECK", "1", 1);
    const fs::path hdi = dir / "sample.hdi", d88 = dir / "sample.d88";
    if (!fs::exists(hdi)) {
        const imagewriters::Geometry g{80, 4, 32};
        const uint64_t cylinder = uint64_t{g.heads} * g.sectors;
        imagewriters::PartitionEntry partition;
        partition.end_cylinder = static_cast<uint16_t>(g.cylinders - 1);
        const std::vector<uint8_t> disk =
            filled_disk(dir, g.cylinders * cylinder * 512, 512, cylinder, (g.cylinders - 1) * cylinder,
                        {"-F", "16", "-s", "1"}, imagewriters::partition_entry(partition), error);
        if (disk.empty()) return false;
        std::vector<uint8_t> image = imagewriters::hdi_header(512, g);
        image.insert(image.end(), disk.begin(), disk.end());
        if (!write_image(hdi, image, error)) return false;
        std::printf("wrote %s\n", hdi.string().c_str());
    }
    if (!fs::exists(d88)) {
        const imagewriters::Geometry g{77, 2, 8};
        const uint64_t sectors = uint64_t{g.cylinders} * g.heads * g.sectors;
        const std::vector<uint8_t> disk = filled_disk(dir, sectors * 1024, 1024, 0, sectors,
                                                      {"-F", "12", "-s", "1", "-r", "192", "-M", "0xFE"}, {}, error);
        if (disk.empty()) return false;
        if (!write_image(d88, imagewriters::d88(disk, 1024, g).bytes, error)) return false;
        std::printf("wrote %s\n", d88.string().c_str());
    }
    return true;
}

}  // namespace samples
