// PLACE and SLOT as the command line gives them: folders, slot files standing for their
// folder, and the arguments that name no place.
#include "cli/place.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

TEST(Place, SlotNumbersAndSlotFileNames) {
    const std::pair<const char*, int> cases[] = {
        {"0", 0}, {"9", 9}, {"SAVE3.ZKN", 3}, {"save3.zkn", 3}, {"Save7.Zkn", 7},
        {"10", -1}, {"-1", -1}, {"", -1}, {" 3", -1}, {"SAVE3.ZKN ", -1}, {"SAVEA.ZKN", -1},
        {"SAVE3.old", -1}, {"SAVE3", -1}, {"SAVE33.ZKN", -1}, {"dir/SAVE3.ZKN", -1},
        {"SAVE\xB3.ZKN", -1},
    };
    for (const auto& [text, slot] : cases) EXPECT_EQ(parse_slot(text), slot) << text;
}

class PlaceTest : public ::testing::Test {
protected:
    PlaceTest() {
        fs::create_directories(root / "saves" / "SAVE4.ZKN");
        std::ofstream(root / "saves" / "save3.zkn") << "x";
        std::ofstream(root / "notes.txt") << "x";
    }
    ~PlaceTest() override { fs::remove_all(root); }
    const fs::path root = fs::temp_directory_path() / ("zk_place_test_" + std::to_string(getpid()));
};

TEST_F(PlaceTest, FoldersAndSlotFiles) {
    const std::string saves = (root / "saves").string();
    struct Case {
        std::string argument, folder;
        int slot;
    };
    const Case cases[] = {
        {saves, saves, -1},
        {saves + "/save3.zkn", saves, 3},
        // A slot file stands for its folder even before it exists.
        {saves + "/SAVE5.ZKN", saves, 5},
        // A folder that happens to have a slot file's name is a folder.
        {saves + "/SAVE4.ZKN", saves + "/SAVE4.ZKN", -1},
    };
    for (const Case& c : cases) {
        const host::PlaceResult r = host::resolve_place(c.argument);
        ASSERT_EQ(r.error, "") << c.argument;
        EXPECT_EQ(r.place.folder, c.folder) << c.argument;
        EXPECT_EQ(r.place.slot, c.slot) << c.argument;
        EXPECT_EQ(r.place.shown, c.argument);
    }
}

TEST_F(PlaceTest, SlotFileWithoutFolderIsInTheWorkingDirectory) {
    const fs::path before = fs::current_path();
    fs::current_path(root / "saves");
    const host::PlaceResult named = host::resolve_place("SAVE3.ZKN");
    const host::PlaceResult none = host::resolve_place(std::nullopt);
    fs::current_path(before);
    EXPECT_EQ(named.place.folder, ".");
    EXPECT_EQ(named.place.slot, 3);
    EXPECT_EQ(none.place.folder, (root / "saves").string());
    EXPECT_EQ(none.place.slot, -1);
}

// ZKEDIT_PLACE stands in for a PLACE not given (./run.sh's sample slots), never for one
// that is, and an empty one is none.
TEST_F(PlaceTest, TheEnvironmentNamesThePlaceWhenNoneIsGiven) {
    const std::string saves = (root / "saves").string();
    ::setenv("ZKEDIT_PLACE", saves.c_str(), 1);
    const host::PlaceResult none = host::resolve_place(std::nullopt);
    const host::PlaceResult given = host::resolve_place(root.string());
    ::setenv("ZKEDIT_PLACE", "", 1);
    const host::PlaceResult empty = host::resolve_place(std::nullopt);
    ::unsetenv("ZKEDIT_PLACE");
    EXPECT_EQ(none.place.folder, saves);
    EXPECT_EQ(given.place.folder, root.string());
    EXPECT_EQ(empty.place.folder, fs::current_path().string());
}

TEST_F(PlaceTest, ArgumentsThatNameNoPlaceAreUsageErrors) {
    fs::create_symlink(root / "gone", root / "dangling");
    const std::pair<std::string, std::string> cases[] = {
        {"", "an empty name is no folder"},
        {(root / "dangling").string(), "is a symbolic link to nothing"},
        {(root / "missing").string(), "'" + (root / "missing").string() + "' does not exist"},
        {(root / "notes.txt" / "below").string(), "does not exist"},
        {(root / "missing" / "SAVE3.ZKN").string(), "no folder"},
    };
    for (const auto& [argument, message] : cases) {
        const host::PlaceResult r = host::resolve_place(argument);
        EXPECT_NE(r.error.find(message), std::string::npos) << argument << ": " << r.error;
        EXPECT_EQ(r.status, 2) << argument;
    }
    // A file that is no slot file is taken for a disk image: of no known format, it is an
    // image failure.
    const host::PlaceResult text = host::resolve_place((root / "notes.txt").string());
    EXPECT_NE(text.error.find("is neither a folder nor a slot file (SAVE0.ZKN ... SAVE9.ZKN), and not a disk image"),
              std::string::npos) << text.error;
    EXPECT_EQ(text.status, 1);
}

}  // namespace
