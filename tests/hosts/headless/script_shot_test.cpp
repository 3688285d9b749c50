#include "hosts/headless/script_shot.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "hosts/headless/headless.h"
#include "hosts/common/png.h"
#include "hosts/headless/script.h"
#include "support/machine_test.h"

namespace {

namespace fs = std::filesystem;

std::string file_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}
void write_text(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

class ScriptShot : public ::testing::Test {
protected:
    ScriptShot() {
        std::string pattern = (fs::temp_directory_path() / "zk_shot_XXXXXX").string();
        root = mkdtemp(pattern.data());
    }
    ~ScriptShot() override { fs::remove_all(root); }

    // Writes a 2x1 picture through open_script_shot; "" when written, else the error.
    std::string shoot(const fs::path& path) {
        std::string error;
        std::FILE* f = host::open_script_shot(path.string(), error);
        if (!f) return error.empty() ? "no error given" : error;
        const host::Image image{2, 1, {0x123456, 0xABCDEF}};
        return host::write_png(f, path.string(), image, error) ? "" : error;
    }
    fs::path root;
};

TEST_F(ScriptShot, NewFileOrAnEarlierPngIsWritten) {
    EXPECT_EQ(shoot(root / "a.png"), "");
    host::Image back;
    std::string error;
    ASSERT_TRUE(host::read_png((root / "a.png").string(), back, error)) << error;
    EXPECT_EQ(back.pixels, (std::vector<uint32_t>{0x123456, 0xABCDEF}));

    // An earlier shot, longer than the new one, is replaced whole.
    const host::Image big{64, 64, std::vector<uint32_t>(64 * 64, 0x010203)};
    ASSERT_TRUE(host::write_png((root / "b.png").string(), big, error));
    EXPECT_EQ(shoot(root / "b.png"), "");
    ASSERT_TRUE(host::read_png((root / "b.png").string(), back, error)) << error;
    EXPECT_EQ(back.width, 2);
}

// Nothing but an earlier PNG is ever replaced, and no link is followed: each case leaves
// what was there as it was (a link and its target both).
TEST_F(ScriptShot, AnythingElseIsLeftAsItIs) {
    const std::string slot(2326, '\x5A');
    write_text(root / "SAVE1.ZKN", slot);
    write_text(root / "slot.png", slot);                 // not a PNG, whatever its name
    write_text(root / "empty.png", "");
    fs::create_symlink(root / "SAVE1.ZKN", root / "to-slot.png");
    fs::create_symlink(root / "nowhere", root / "dangling.png");
    ASSERT_EQ(shoot(root / "real.png"), "");
    fs::create_symlink(root / "real.png", root / "to-png.png");   // even to a PNG
    fs::create_directory(root / "folder.png");
    ASSERT_EQ(::mkfifo((root / "fifo.png").c_str(), 0600), 0);   // must not hang
    const std::string real = file_text(root / "real.png");

    const struct {
        const char* name;
        const char* error;
    } cases[] = {
        {"slot.png", "is there and is not a PNG"},
        {"empty.png", "is there and is not a PNG"},
        {"to-slot.png", "is a symbolic link"},
        {"dangling.png", "is a symbolic link"},
        {"to-png.png", "is a symbolic link"},
        {"folder.png", "Is a directory"},
        {"fifo.png", "is there and is not a PNG"},
    };
    for (const auto& c : cases) {
        const std::string error = shoot(root / c.name);
        EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
        EXPECT_NE(error.find((root / c.name).string()), std::string::npos) << c.name << ": " << error;
    }
    EXPECT_EQ(file_text(root / "SAVE1.ZKN"), slot);
    EXPECT_EQ(file_text(root / "slot.png"), slot);
    EXPECT_EQ(fs::file_size(root / "empty.png"), 0u);
    EXPECT_EQ(file_text(root / "real.png"), real);
    EXPECT_FALSE(fs::exists(root / "nowhere"));
    EXPECT_TRUE(fs::is_fifo(root / "fifo.png"));
}

// The headless host takes a shot through these rules, an absolute name too: a shot
// over a slot file ends the run with status 1 and leaves the slot file alone.
TEST_F(ScriptShot, HeadlessShotOverASlotFileEndsTheRun) {
    const std::string slot(2326, '\x11');
    write_text(root / "SAVE1.PNG", slot);
    pc98::Machine machine(test::test_config());
    host::Script script;
    std::string error;
    ASSERT_TRUE(host::parse_script("shot " + (root / "SAVE1.PNG").string() + "\n", script, error)) << error;
    host::HeadlessHost headless(std::move(script), ".");
    machine.host = &headless;
    try {
        pc98::dos_key_available();
        FAIL() << "the shot was written";
    } catch (const pc98::ProgramExit& e) {
        EXPECT_EQ(e.status, 1);
    }
    EXPECT_EQ(file_text(root / "SAVE1.PNG"), slot);
}

}  // namespace
