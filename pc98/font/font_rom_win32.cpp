// The font ROM of zkedit.exe, which has no FreeType: the image that the native build made
// from the installed fonts (tools/make_font_image.cpp), as the web page's, put into the
// program when it is built. Every call gives the one ROM; the font folder is not read.
#include "pc98/font/font_rom.h"

// The image's bytes, from the build folder (ZK_FONT_IMAGE_FILE).
asm(".section .rdata,\"dr\"\n"
    ".p2align 4\n"
    "zk_font_image_start:\n"
    ".incbin \"" ZK_FONT_IMAGE_FILE "\"\n"
    "zk_font_image_end:\n"
    ".text\n");
extern "C" const uint8_t zk_font_image_start[] asm("zk_font_image_start");
extern "C" const uint8_t zk_font_image_end[] asm("zk_font_image_end");

namespace pc98 {

std::shared_ptr<const FontRom> FontRom::build(const std::string&) {
    static const std::shared_ptr<const FontRom> rom =
        from_image(zk_font_image_start, static_cast<size_t>(zk_font_image_end - zk_font_image_start));
    return rom;
}

std::shared_ptr<const FontRom> FontRom::load(const std::string& dir) { return build(dir); }

std::shared_ptr<const FontRom> FontRom::open(const std::string& dir) { return build(dir); }

}  // namespace pc98
