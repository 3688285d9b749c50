#include "hosts/common/window_shot.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

class WindowShot : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/zk-shot-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_PICTURES_DIR"}) {
            const char* v = std::getenv(name);
            saved.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
            unsetenv(name);
        }
        setenv("HOME", (root / "home").c_str(), 1);
        fs::create_directories(root / "home");
    }
    void TearDown() override {
        for (const auto& [name, value] : saved)
            value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
        fs::remove_all(root);
    }
    static void write(const fs::path& p, const std::string& text) { std::ofstream(p) << text; }

    fs::path root;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

// The pictures folder: XDG_PICTURES_DIR, then user-dirs.dirs, then ~/Pictures, then ".";
// a candidate that is not a folder is passed over.
TEST_F(WindowShot, PicturesFolderInItsOrder) {
    EXPECT_EQ(host::pictures_folder(), ".");
    fs::create_directories(root / "home/Pictures");
    EXPECT_EQ(host::pictures_folder(), (root / "home/Pictures").string());
    fs::create_directories(root / "home/.config");
    fs::create_directories(root / "home/Bilder");
    write(root / "home/.config/user-dirs.dirs", "# comment\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
    EXPECT_EQ(host::pictures_folder(), (root / "home/Bilder").string());
    // Nothing but a leading $HOME is expanded; a name that is no folder is passed over.
    write(root / "home/.config/user-dirs.dirs", "XDG_PICTURES_DIR=\"$(touch x)/p\"\n");
    EXPECT_EQ(host::pictures_folder(), (root / "home/Pictures").string());
    fs::create_directories(root / "pics");
    setenv("XDG_PICTURES_DIR", (root / "pics").c_str(), 1);
    EXPECT_EQ(host::pictures_folder(), (root / "pics").string());
    setenv("XDG_PICTURES_DIR", (root / "missing").c_str(), 1);
    EXPECT_EQ(host::pictures_folder(), (root / "home/Pictures").string());
}

// A shot never replaces anything: names taken by a file, a folder or a link (one that
// points nowhere too) are passed over, and what they are stays as it was.
TEST_F(WindowShot, TheFirstFreeNameIsTakenAndNothingIsReplaced) {
    const fs::path dir = root / "shots";
    fs::create_directories(dir);
    write(dir / "zkedit-shot-1.png", "mine");
    fs::create_directory(dir / "zkedit-shot-2.png");
    fs::create_symlink(root / "nowhere", dir / "zkedit-shot-3.png");
    write(root / "target", "kept");
    fs::create_symlink(root / "target", dir / "zkedit-shot-4.png");
    std::string error;
    EXPECT_EQ(host::claim_window_shot(dir.string(), error), (dir / "zkedit-shot-5.png").string());
    EXPECT_EQ(host::claim_window_shot(dir.string(), error), (dir / "zkedit-shot-6.png").string());
    EXPECT_FALSE(fs::exists(root / "nowhere"));
    std::string text;
    std::getline(std::ifstream(root / "target"), text);
    EXPECT_EQ(text, "kept");
    std::getline(std::ifstream(dir / "zkedit-shot-1.png"), text);
    EXPECT_EQ(text, "mine");

    EXPECT_EQ(host::claim_window_shot((root / "missing").string(), error), "");
    EXPECT_NE(error.find("cannot create"), std::string::npos) << error;
}

}  // namespace
