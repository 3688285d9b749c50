// Writes the program's icon (hosts/common/icon.h) as OUT/hicolor/NxN/apps/zkedit.png for each
// size N given, the layout of the icon theme.
//   zk_make_icon OUT N...
#include <cstdio>
#include <filesystem>
#include <string>

#include "hosts/common/icon.h"
#include "hosts/common/png.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: zk_make_icon OUT N...\n");
        return 2;
    }
    for (int i = 2; i < argc; ++i) {
        const int size = std::stoi(argv[i]);
        const std::filesystem::path folder =
            std::filesystem::path(argv[1]) / "hicolor" / (std::to_string(size) + "x" + std::to_string(size)) / "apps";
        std::filesystem::create_directories(folder);
        std::string error;
        if (!host::write_png((folder / "zkedit.png").string(), host::app_icon(size), error)) {
            std::fprintf(stderr, "zk_make_icon: %s\n", error.c_str());
            return 1;
        }
    }
    return 0;
}
