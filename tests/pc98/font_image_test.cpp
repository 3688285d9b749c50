// The flat image of the font ROM that the web page loads: the ROM read back from it is
// the ROM the fonts give, glyph for glyph; anything else is refused.
#include "pc98/font/font_rom.h"

#include <gtest/gtest.h>

namespace {

using pc98::FontError;
using pc98::FontRom;

TEST(FontImage, ReadsBackAsTheRomItWasMadeFrom) {
    const auto built = FontRom::build();
    const std::vector<uint8_t> image = built->image();
    ASSERT_EQ(image.size(), FontRom::IMAGE_BYTES);
    const auto back = FontRom::from_image(image.data(), image.size());
    for (int c = 0; c < 256; ++c)
        ASSERT_EQ(0, std::memcmp(built->ank(uint8_t(c)), back->ank(uint8_t(c)), 16)) << "ANK " << c;
    int present = 0;
    // Every cell of the JIS grid and codes just outside it: same presence, same rows.
    for (int hi = 0x20; hi <= 0x7F; ++hi)
        for (int lo = 0x20; lo <= 0x7F; ++lo) {
            const uint16_t jis = uint16_t(hi << 8 | lo);
            uint8_t a[32] = {}, b[32] = {};
            const bool in_built = built->kanji(jis, a);
            ASSERT_EQ(in_built, back->kanji(jis, b)) << std::hex << jis;
            ASSERT_EQ(0, std::memcmp(a, b, 32)) << std::hex << jis;
            present += in_built;
        }
    EXPECT_GT(present, 6000);   // JIS X 0208 has 6879 characters; the font nearly all
    EXPECT_EQ(back->image(), image);
}

TEST(FontImage, RefusesWhatIsNotAnImage) {
    const std::vector<uint8_t> good = FontRom::load()->image();
    std::vector<uint8_t> wrong_magic = good;
    wrong_magic[7] ^= 1;
    const std::vector<std::vector<uint8_t>> bad = {
        {},
        std::vector<uint8_t>(good.begin(), good.end() - 1),
        [&] { auto longer = good; longer.push_back(0); return longer; }(),
        wrong_magic,
    };
    for (const auto& image : bad)
        EXPECT_THROW(FontRom::from_image(image.data(), image.size()), FontError) << image.size() << " bytes";
}

}  // namespace
