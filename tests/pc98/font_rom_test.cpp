#include "pc98/font/font_rom.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using pc98::FontError;
using pc98::FontRom;

const char* const SYSTEM_DIR = "/usr/share/fonts/X11/misc";

TEST(FontRom, LoadsOncePerFolder) {
    const auto a = FontRom::load();
    const auto b = FontRom::load();
    EXPECT_EQ(a.get(), b.get());
}

TEST(FontRom, AnkGlyphsSitOnTheFontsBaseline) {
    const auto rom = FontRom::load();
    struct Case {
        uint8_t c;
        int row;
        uint8_t bits;
    };
    const Case cases[] = {
        {'A', 9, 0x7C},  {'A', 10, 0x82}, {'A', 15, 0x00},
        {'g', 14, 0x82}, {'g', 15, 0x7C},   // the descender reaches the last rows
        {'_', 14, 0xFE},
        {0x5C, 0, 0x82},                     // the yen sign of the PC-98's ANK set
        {0xB1, 2, 0xFE},                     // half-width katakana A
        {' ', 8, 0x00},
    };
    for (const Case& c : cases) EXPECT_EQ(rom->ank(c.c)[c.row], c.bits) << int(c.c) << " row " << c.row;
}

TEST(FontRom, KanjiRowsAreTwoBytesLeftFirst) {
    const auto rom = FontRom::load();
    uint8_t rows[32];
    ASSERT_TRUE(rom->kanji(0x306C, rows));   // the one-stroke character
    for (int r = 0; r < 16; ++r) {
        const uint16_t row = static_cast<uint16_t>(rows[2 * r] << 8 | rows[2 * r + 1]);
        EXPECT_EQ(row, r == 6 ? 0x0002 : r == 7 ? 0x7FFF : 0x0000) << "row " << r;
    }
    ASSERT_TRUE(rom->kanji(0x2121, rows));   // the ideographic space: present and blank
    for (const uint8_t b : rows) EXPECT_EQ(b, 0);
}

TEST(FontRom, CodesWithoutAGlyphAreReportedAsSuch) {
    const auto rom = FontRom::load();
    uint8_t rows[32];
    for (const uint16_t code : {0x2921, 0x2D21, 0x7621, 0x7F21, 0x2120, 0x217F, 0x0041, 0x8041})
        EXPECT_FALSE(rom->kanji(code, rows)) << std::hex << code;
}

class FontFolderTest : public ::testing::Test {
protected:
    FontFolderTest() {
        dir = fs::temp_directory_path() / ("zk_fonts_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    ~FontFolderTest() override { fs::remove_all(dir); }
    void link(const char* name) { fs::create_symlink(fs::path(SYSTEM_DIR) / name, dir / name); }

    // The message of the error that loading the folder throws.
    std::string error_of(const fs::path& folder) {
        try {
            FontRom::load(folder.string());
        } catch (const FontError& e) {
            return e.what();
        }
        ADD_FAILURE() << "no FontError for " << folder;
        return {};
    }

    fs::path dir;
};

TEST_F(FontFolderTest, AMissingFontNamesTheFileAndThePackage) {
    link("shnm8x16r.pcf.gz");
    const std::string message = error_of(dir);
    EXPECT_NE(message.find((dir / "shnmk16.pcf.gz").string()), std::string::npos) << message;
    EXPECT_NE(message.find("xfonts-shinonome"), std::string::npos) << message;

    const std::string empty = error_of(dir / "nothing");
    EXPECT_NE(empty.find("shnm8x16r.pcf.gz"), std::string::npos) << empty;
}

TEST_F(FontFolderTest, AnUnreadableFontNamesTheFileAndThePackage) {
    link("shnmk16.pcf.gz");
    std::ofstream(dir / "shnm8x16r.pcf.gz") << "not a font";
    const std::string message = error_of(dir);
    EXPECT_NE(message.find((dir / "shnm8x16r.pcf.gz").string()), std::string::npos) << message;
    EXPECT_NE(message.find("xfonts-shinonome"), std::string::npos) << message;
}

// Only regular files are read as fonts: a FIFO or a folder in a font's place is an error
// at once, not a start-up that waits for a writer.
TEST_F(FontFolderTest, AFontThatIsNoRegularFileIsAnError) {
    link("shnm8x16r.pcf.gz");
    ASSERT_EQ(::mkfifo((dir / "shnmk16.pcf.gz").c_str(), 0600), 0);
    for (const auto& build : {FontRom::build, FontRom::open, FontRom::load}) {
        std::string message;
        try {
            build(dir.string());
        } catch (const FontError& e) {
            message = e.what();
        }
        EXPECT_NE(message.find((dir / "shnmk16.pcf.gz").string() + " is not a regular file"), std::string::npos)
            << message;
    }
    fs::remove(dir / "shnmk16.pcf.gz");
    fs::create_directory(dir / "shnmk16.pcf.gz");
    EXPECT_NE(error_of(dir).find("is not a regular file"), std::string::npos);
}

TEST_F(FontFolderTest, TheEnvironmentNamesTheFolderWhenNoneIsGiven) {
    link("shnmk16.pcf.gz");
    link("shnm8x16r.pcf.gz");
    const char* before = std::getenv("ZKEDIT_FONT_DIR");
    const std::string saved = before ? before : "";
    ::setenv("ZKEDIT_FONT_DIR", dir.c_str(), 1);
    const auto from_env = FontRom::load();
    const auto from_dir = FontRom::load(dir.string());
    if (before)
        ::setenv("ZKEDIT_FONT_DIR", saved.c_str(), 1);
    else
        ::unsetenv("ZKEDIT_FONT_DIR");
    EXPECT_EQ(from_env.get(), from_dir.get());
    EXPECT_EQ(from_env->ank('A')[10], 0x82);
}

}  // namespace
