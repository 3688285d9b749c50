#include "pc98/font/font_cache.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

namespace fs = std::filesystem;
using pc98::FontRom;

std::vector<uint8_t> bytes_of(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}
void write_bytes(const fs::path& p, const std::vector<uint8_t>& b) {
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

class FontCache : public ::testing::Test {
protected:
    FontCache() {
        std::string pattern = (fs::temp_directory_path() / "zk_fontcache_XXXXXX").string();
        root = mkdtemp(pattern.data());
        file = (root / "zkedit" / "font-rom").string();
        rom = FontRom::load();
    }
    ~FontCache() override { fs::remove_all(root); }
    fs::path root;
    std::string file;
    std::shared_ptr<const FontRom> rom;
};

TEST_F(FontCache, WrittenWholeAndReadBackForItsKeyOnly) {
    ASSERT_TRUE(pc98::write_font_cache(file, "fonts A", *rom));
    const auto back = pc98::read_font_cache(file, "fonts A");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->image(), rom->image());
    EXPECT_EQ(pc98::read_font_cache(file, "fonts B"), nullptr);   // other font files
    EXPECT_EQ(pc98::read_font_cache(file, "fonts"), nullptr);
    // Written beside and renamed: nothing else is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(root / "zkedit"), fs::directory_iterator()), 1);
}

// A damaged cache is never trusted: any byte changed (magic, key, glyphs, presence,
// checksum), the file cut short or grown, or the name a link.
TEST_F(FontCache, DamagedIsNeverUsed) {
    ASSERT_TRUE(pc98::write_font_cache(file, "fonts A", *rom));
    const std::vector<uint8_t> good = bytes_of(file);
    const size_t n = good.size();
    for (const size_t at : {size_t{0}, size_t{7}, size_t{8}, size_t{12}, size_t{13}, size_t{20}, size_t{5000},
                            n - 9000, n - 9, n - 8, n - 1}) {
        std::vector<uint8_t> bad = good;
        bad[at] ^= 0x01;
        write_bytes(file, bad);
        EXPECT_EQ(pc98::read_font_cache(file, "fonts A"), nullptr) << "byte " << at << " of " << n;
    }
    write_bytes(file, std::vector<uint8_t>(good.begin(), good.end() - 1));
    EXPECT_EQ(pc98::read_font_cache(file, "fonts A"), nullptr);
    std::vector<uint8_t> longer = good;
    longer.push_back(0);
    write_bytes(file, longer);
    EXPECT_EQ(pc98::read_font_cache(file, "fonts A"), nullptr);

    const fs::path elsewhere = root / "elsewhere";
    write_bytes(elsewhere, good);
    fs::remove(file);
    fs::create_symlink(elsewhere, file);
    EXPECT_EQ(pc98::read_font_cache(file, "fonts A"), nullptr);
    // Writing replaces the link itself; what it pointed to stays as it was.
    ASSERT_TRUE(pc98::write_font_cache(file, "fonts A", *rom));
    EXPECT_FALSE(fs::is_symlink(file));
    EXPECT_NE(pc98::read_font_cache(file, "fonts A"), nullptr);
    EXPECT_EQ(bytes_of(elsewhere), good);
}

// FontRom::open writes the cache for the font files it read, takes it from there while
// they stay as they are, and builds and writes it anew when one changes.
TEST_F(FontCache, OpenIsKeyedByTheFontFiles) {
    const fs::path fonts = root / "fonts";
    fs::create_directories(fonts);
    for (const char* name : {"shnm8x16r.pcf.gz", "shnmk16.pcf.gz"})
        fs::copy_file(fs::path("/usr/share/fonts/X11/misc") / name, fonts / name);
    const char* before = std::getenv("XDG_CACHE_HOME");
    const std::string saved = before ? before : "";
    ::setenv("XDG_CACHE_HOME", root.c_str(), 1);
    ASSERT_EQ(pc98::font_cache_path(), file);

    EXPECT_EQ(FontRom::open(fonts.string())->image(), rom->image());
    const std::vector<uint8_t> first = bytes_of(file);
    ASSERT_FALSE(first.empty());
    // The cache is what is read now: a ROM built otherwise, under the same key, comes back.
    const std::vector<uint8_t> image = rom->image();
    std::vector<uint8_t> other = image;
    other[8] ^= 0xFF;   // the first row of ANK glyph 0
    const std::string key(first.begin() + 12, first.begin() + 12 + (first[8] | first[9] << 8));
    ASSERT_TRUE(pc98::write_font_cache(file, key, *FontRom::from_image(other.data(), other.size())));
    EXPECT_EQ(FontRom::open(fonts.string())->image(), other);
    // A font file touched: another key, so built again from the fonts.
    const struct timespec times[2] = {{0, UTIME_OMIT}, {1234567, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (fonts / "shnmk16.pcf.gz").c_str(), times, 0), 0);
    EXPECT_EQ(FontRom::open(fonts.string())->image(), image);
    EXPECT_NE(bytes_of(file), first);

    if (before)
        ::setenv("XDG_CACHE_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_CACHE_HOME");
}

}  // namespace
