// zk_make_samples [--images] DIR: writes the made-up sample slot files (tools/samples.h)
// into DIR, creating it if needed; with --images, sample disk images holding them
// instead (tools/sample_images.h). A file that already exists there is kept as it is, so
// the tool never overwrites a save.
#include <cstdio>
#include <string>
#include <filesystem>
#include <system_error>

#include "tools/sample_images.h"
#include "tools/samples.h"

int main(int argc, char** argv) {
    const bool images = argc == 3 && std::string(argv[1]) == "--images";
    if ((argc != 2 && !images) || argv[argc - 1][0] == '-') {
        std::fprintf(stderr, "usage: zk_make_samples [--images] DIR\n"
                             "writes made-up slot files SAVE0.ZKN-SAVE3.ZKN into DIR; with --images,\n"
                             "a hard-disk image sample.hdi and a floppy image sample.d88 holding them\n"
                             "(made with mkfs.fat and mcopy)\n");
        return 2;
    }
    const std::filesystem::path dir = argv[argc - 1];
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (error) {
        std::fprintf(stderr, "zk_make_samples: cannot create %s: %s\n", dir.c_str(), error.message().c_str());
        return 1;
    }
    if (images) {
        std::string why;
        if (samples::write_sample_images(dir, why)) return 0;
        std::fprintf(stderr, "zk_make_samples: %s\n", why.c_str());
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
