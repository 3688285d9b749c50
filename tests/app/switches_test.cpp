// The item and expansion switches: the keys that flip them, end them or do nothing, and
// the bytes written when they end set.
#include <cstring>

#include "app_fixture.h"
#include "support/difference.h"

namespace {

using test::EditorTest;

struct SwitchCase {
    const char* name;
    const char* keys;   // console bytes
    bool right_click;   // end with a right click instead of the last key
    bool set;
};

class Switches : public test::EditorTest, public ::testing::WithParamInterface<SwitchCase> {
protected:
    void give(const SwitchCase& c) {
        type(c.keys);
        if (c.right_click) click(5, 5, false);
    }
};

TEST_P(Switches, ItemsAreSetOnlyWhenEndedSet) {
    Window* w = window_open(120, 304, 20, 1, 8, 18, 22, true);
    ASSERT_NE(w, nullptr);
    draw_title_frame(w, "アイテム取得"_sj, 0, 0, 7, 0);
    SaveImage image = samples::make_image(3, 3);
    std::memset(image.item_flags, 0x77, sizeof image.item_flags);
    SaveImage expected = image;
    if (GetParam().set) {
        const uint8_t flags[16] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 8, 1, 1, 1, 1, 1, 1};
        std::memcpy(expected.item_flags, flags, 16);
    }
    give(GetParam());
    switch_items(w, &image);
    EXPECT_EQ(image_bytes(image), image_bytes(expected));

    // The text of the state it ended in is on the screen.
    const test::Planes now = screen();
    put_string_at(w, 0, 0, GetParam().set ? "すべて設定する"_sj : "設定しない　　"_sj);
    EXPECT_EQ(test::plane_difference(screen(), now), "");
}

TEST_P(Switches, ExpansionsAreSetOnlyWhenEndedSet) {
    Window* w = window_open(280, 304, 32, 1, 8, 18, 22, true);
    ASSERT_NE(w, nullptr);
    SaveImage image = samples::make_image(4, 3);
    SaveImage expected = image;
    if (GetParam().set) std::memset(expected.expansions, 0x50, 4);
    give(GetParam());
    switch_expansions(w, &image);
    EXPECT_EQ(image_bytes(image), image_bytes(expected));

    const test::Planes now = screen();
    put_string_at(w, 0, 0, GetParam().set ? "増設する　"_sj : "増設しない"_sj);
    EXPECT_EQ(test::plane_difference(screen(), now), "");
}

INSTANTIATE_TEST_SUITE_P(
    Keys, Switches,
    ::testing::Values(SwitchCase{"EscAtOnce", "\x1b", false, false},
                      SwitchCase{"RightClickAtOnce", "", true, false},
                      SwitchCase{"UpOnce", "\x1e\x1b", false, true},
                      SwitchCase{"DownOnce", "\x1f\x1b", false, true},
                      SwitchCase{"UpAndDown", "\x1e\x1f\x1b", false, false},
                      SwitchCase{"ThreeFlipsThenRightClick", "\x1e\x1e\x1f", true, true},
                      SwitchCase{"EnterNeitherFlipsNorEnds", "\r\r\x1e\r\x1b", false, true},
                      SwitchCase{"OtherKeysAreIgnored", "\x1c\x1dyn \x1b", false, false}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(EditorTest, LeftClickFlipsWhereverThePointerIs) {
    Window* w = window_open(120, 304, 20, 1, 8, 18, 22, true);
    SaveImage image = samples::make_image(4, 3);
    click(630, 10);
    type("\x1b");
    switch_items(w, &image);
    EXPECT_EQ(image.item_flags[9], 8);
    EXPECT_EQ(image.item_flags[0], 1);
}

}  // namespace
