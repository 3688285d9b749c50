// zk_font_image FILE: builds the font ROM from the installed fonts, as the native hosts
// do at start-up, and writes it to FILE as the flat image the web page loads
// (zk_page_script makes the script form a page opened from a local folder reads).
#include <cstdio>
#include <string>

#include "pc98/font/font_rom.h"
#include "tools/write_file.h"

int main(int argc, char** argv) {
    if (argc != 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: zk_font_image FILE\n"
                             "writes the font ROM built from the installed fonts to FILE\n");
        return 2;
    }
    const std::string path = argv[1];
    std::vector<uint8_t> image;
    try {
        image = pc98::FontRom::build()->image();
    } catch (const pc98::FontError& e) {
        std::fprintf(stderr, "zk_font_image: %s\n", e.what());
        return 1;
    }
    if (!tools::write_file(path, std::string(image.begin(), image.end()))) {
        std::fprintf(stderr, "zk_font_image: cannot write %s\n", path.c_str());
        return 1;
    }
    return 0;
}
