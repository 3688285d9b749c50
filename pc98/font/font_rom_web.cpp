// The font ROM of the web build, which has no FreeType: the image that the native build
// made from the installed fonts (tools/make_font_image.cpp), put by the page into the
// module's file system before the program starts.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "pc98/font/font_rom.h"

namespace pc98 {

namespace {

constexpr const char* DEFAULT_FONT_DIR = "/fonts";
constexpr const char* IMAGE_FILE = "zkedit-font.bin";

}  // namespace

std::shared_ptr<const FontRom> FontRom::load(const std::string& dir) {
    // Read afresh for each run of the page (about a millisecond); nothing else asks.
    return build(dir);
}

std::shared_ptr<const FontRom> FontRom::build(const std::string& dir) {
    const char* env = std::getenv("ZKEDIT_FONT_DIR");
    const std::string folder = !dir.empty() ? dir : env && *env ? env : DEFAULT_FONT_DIR;
    const std::string path = folder + "/" + IMAGE_FILE;
    // In one read of the whole file: through a stream, buffer by buffer, it took 3-5 ms
    // of the page's start.
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!in) throw FontError("the font ROM image " + path + " is missing; build the page again");
    std::vector<uint8_t> image(IMAGE_BYTES + 1);   // one more: a longer file is no image
    image.resize(std::fread(image.data(), 1, image.size(), in.get()));
    if (std::ferror(in.get())) throw FontError("the font ROM image " + path + " cannot be read; build the page again");
    return from_image(image.data(), image.size());
}

}  // namespace pc98
