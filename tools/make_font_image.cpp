// zk_font_image FILE: builds the font ROM from the installed fonts, as the native hosts
// do at start-up, and writes it as the flat image the web page loads. FILE ending in .js
// gets a script that sets ZK_FONT_IMAGE to the image in base64 (a page opened from a
// local folder may load scripts but not fetch files); any other name the bytes.
#include <cstdio>
#include <fstream>
#include <string>

#include "pc98/font/font_rom.h"

namespace {

std::string base64(const std::vector<uint8_t>& bytes) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t n = std::min<size_t>(3, bytes.size() - i);
        uint32_t v = uint32_t{bytes[i]} << 16;
        if (n > 1) v |= uint32_t{bytes[i + 1]} << 8;
        if (n > 2) v |= bytes[i + 2];
        for (size_t k = 0; k < 4; ++k) out += k <= n ? digits[(v >> (18 - 6 * k)) & 63] : '=';
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: zk_font_image FILE\n"
                             "writes the font ROM built from the installed fonts to FILE (.js: as a script)\n");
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
    // Written beside the target and renamed over it, so that a failed run leaves no
    // half-written image for the page to load.
    const std::string temporary = path + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (path.size() > 3 && path.compare(path.size() - 3, 3, ".js") == 0)
            out << "var ZK_FONT_IMAGE = \"" << base64(image) << "\";\n";
        else
            out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
        out.close();
        if (!out) {
            std::remove(temporary.c_str());
            std::fprintf(stderr, "zk_font_image: cannot write %s\n", temporary.c_str());
            return 1;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        std::fprintf(stderr, "zk_font_image: cannot write %s\n", path.c_str());
        return 1;
    }
    return 0;
}
