// The PC-98 font ROM, built from the Shinonome bitmap fonts (Debian package
// xfonts-shinonome) through FreeType, and kept in the user's cache: shnm8x16r.pcf.gz for the 8x16 ANK set (ASCII and
// half-width katakana) and shnmk16.pcf.gz for JIS X 0208 16x16. The fonts' charmap is
// the JIS code itself. Glyphs are placed in the 16-row cell by the font's ascent.
// A built ROM also travels as a flat image (image(), from_image()): the web page, which
// has no FreeType, gets the ROM the native build made from the installed fonts.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace pc98 {

// A font file is missing or unreadable; the message names the file and the package.
struct FontError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class FontRom {
public:
    // Reads both fonts from `dir`, else from $ZKEDIT_FONT_DIR, else from the system's
    // X11 misc font folder; only regular files are read. Throws FontError.
    // Opened once per folder and process; later calls share that copy.
    static std::shared_ptr<const FontRom> load(const std::string& dir = "");
    // What a new process does: the ROM from the user's cache when it was built from
    // these very font files (font_cache.h), else built from them and the cache written.
    static std::shared_ptr<const FontRom> open(const std::string& dir = "");
    // Always builds the ROM from the font files, inflated in one pass into memory.
    static std::shared_ptr<const FontRom> build(const std::string& dir = "");

    // The ROM as a flat image of IMAGE_BYTES bytes: a magic, the ANK glyphs, the kanji
    // glyphs and one presence byte per kanji cell (font_image.cpp).
    std::vector<uint8_t> image() const;
    // The ROM of an image; throws FontError when it is not one (wrong size or magic).
    static std::shared_ptr<const FontRom> from_image(const uint8_t* data, size_t size);

    // 16 rows of the 8x16 glyph of byte c.
    const uint8_t* ank(uint8_t c) const { return ank_[c].data(); }
    // 16 rows of two bytes of a JIS X 0208 character; false when it has no glyph.
    bool kanji(uint16_t jis, uint8_t* rows32) const {
        const int row = (jis >> 8) - 0x21, col = (jis & 0xFF) - 0x21;
        if (row < 0 || row >= JIS_CELLS || col < 0 || col >= JIS_CELLS) return false;
        const size_t i = static_cast<size_t>(row * JIS_CELLS + col);
        if (i >= kanji_present_.size() || !kanji_present_[i]) return false;
        std::memcpy(rows32, kanji_[i].data(), 32);
        return true;
    }

    static constexpr int JIS_CELLS = 94;   // rows and columns of JIS X 0208
    static const size_t IMAGE_BYTES;

private:
    std::array<std::array<uint8_t, 16>, 256> ank_ = {};
    std::vector<std::array<uint8_t, 32>> kanji_;   // 94 x 94 cells, row-major
    std::vector<bool> kanji_present_;
};

}  // namespace pc98
