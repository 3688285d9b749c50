// The font ROM of the web build, which has no FreeType: the image that the native build
// made from the installed fonts (tools/make_font_image.cpp), put by the page into the
// module's file system before the program starts.
#include <cstdlib>
#include <fstream>
#include <iterator>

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
    std::ifstream in(path, std::ios::binary);
    if (!in) throw FontError("the font ROM image " + path + " is missing; build the page again");
    const std::vector<uint8_t> image{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return from_image(image.data(), image.size());
}

}  // namespace pc98
