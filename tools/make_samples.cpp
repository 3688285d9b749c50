// zk_make_samples DIR: writes the made-up sample slot files (tools/samples.h) into DIR,
// creating it if needed. A file that already exists there is kept as it is, so the tool
// never overwrites a save.
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "tools/samples.h"

int main(int argc, char** argv) {
    if (argc != 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: zk_make_samples DIR\n"
                             "writes made-up slot files SAVE0.ZKN-SAVE3.ZKN into DIR\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (error) {
        std::fprintf(stderr, "zk_make_samples: cannot create %s: %s\n", argv[1],
                     error.message().c_str());
        return 1;
    }
    int status = 0;
    for (int slot = 0; slot < int(std::size(samples::sample_slots)); ++slot) {
        const std::filesystem::path path = dir / samples::sample_slots[slot].file;
        if (std::filesystem::exists(path)) {
            std::printf("kept %s\n", path.string().c_str());
            continue;
        }
        if (!samples::write_file(path, samples::bytes_of(samples::sample_image(slot)))) {
            std::fprintf(stderr, "zk_make_samples: cannot write %s\n", path.string().c_str());
            status = 1;
            continue;
        }
        std::printf("wrote %s\n", path.string().c_str());
    }
    return status;
}
