#include <algorithm>

#include "pc98/font/font_rom.h"

namespace pc98 {

namespace {

// The first bytes of an image; the digit changes whenever the layout below does.
constexpr char IMAGE_MAGIC[8] = {'Z', 'K', 'F', 'O', 'N', 'T', '0', '1'};
constexpr size_t ANK_BYTES = 256 * 16;
constexpr size_t KANJI_CELLS = FontRom::JIS_CELLS * FontRom::JIS_CELLS;

}  // namespace

const size_t FontRom::IMAGE_BYTES = sizeof IMAGE_MAGIC + ANK_BYTES + KANJI_CELLS * 32 + KANJI_CELLS;

std::vector<uint8_t> FontRom::image() const {
    std::vector<uint8_t> out;
    out.reserve(IMAGE_BYTES);
    out.insert(out.end(), IMAGE_MAGIC, IMAGE_MAGIC + sizeof IMAGE_MAGIC);
    for (const auto& glyph : ank_) out.insert(out.end(), glyph.begin(), glyph.end());
    for (size_t i = 0; i < KANJI_CELLS; ++i) {
        static constexpr std::array<uint8_t, 32> blank = {};
        const auto& glyph = i < kanji_.size() ? kanji_[i] : blank;
        out.insert(out.end(), glyph.begin(), glyph.end());
    }
    for (size_t i = 0; i < KANJI_CELLS; ++i)
        out.push_back(i < kanji_present_.size() && kanji_present_[i] ? 1 : 0);
    return out;
}

std::shared_ptr<const FontRom> FontRom::from_image(const uint8_t* data, size_t size) {
    if (size != IMAGE_BYTES || !std::equal(IMAGE_MAGIC, IMAGE_MAGIC + sizeof IMAGE_MAGIC, data))
        throw FontError("the font ROM image is damaged or of another version (" + std::to_string(size) +
                        " bytes); build the page again");
    auto rom = std::make_shared<FontRom>();
    const uint8_t* p = data + sizeof IMAGE_MAGIC;
    for (auto& glyph : rom->ank_) {
        std::copy(p, p + glyph.size(), glyph.begin());
        p += glyph.size();
    }
    rom->kanji_.assign(KANJI_CELLS, {});
    for (auto& glyph : rom->kanji_) {
        std::copy(p, p + glyph.size(), glyph.begin());
        p += glyph.size();
    }
    rom->kanji_present_.assign(KANJI_CELLS, false);
    for (size_t i = 0; i < KANJI_CELLS; ++i) rom->kanji_present_[i] = *p++ != 0;
    return rom;
}

}  // namespace pc98
