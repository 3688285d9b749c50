// Window frames: the title frame's geometry, shadow, title placement and bevel colours,
// the dialog frame's band and raised edge, and boxes in window coordinates.
#include <string>

#include "wm_fixture.h"

namespace {

class Frames : public wmtest::WmTest {
protected:
    void SetUp() override {
        start_display(4);
        fill_background(21);
    }

    uint8_t pixel(int x, int y) const { return machine.vram.pixel(x, y); }

    struct Edges {
        int x0, y0, x1, y1, s, th;
    };
    static Edges edges(const Window* w) {
        return {w->x, w->y, w->x + w->width - 1, w->y + w->height - 1, w->shadow, w->title_h};
    }

    // True when some pixel of the cell (screen pixel x, 16 rows from y) has colour c.
    bool cell_has(int x, int y, uint8_t c) const {
        for (int dy = 0; dy < 16; ++dy)
            for (int dx = 0; dx < 8; ++dx)
                if (pixel(x + dx, y + dy) == c) return true;
        return false;
    }
};

TEST_F(Frames, TitleFrameOfAShadowedWindow) {
    const auto title = "WEAPON TABLE OF THE SAVE DAT"_sj;   // 28 bytes, as the weapon window's
    Window* w = window_open(120, 48, 52, 12, 8, 18, 22, true);
    ASSERT_NE(w, nullptr);
    const wmtest::Screen before = screen();
    w->attr = ATTR_UNDERLINE;
    draw_title_frame(w, title, 15, 7, 1, 4);
    const Edges e = edges(w);

    // The two transparent corners are left as they were.
    for (int k = 0; k < 4; ++k)
        for (int y = 0; y < 8; ++y) {
            EXPECT_EQ(vram(k, e.x1 / 8, e.y0 + y), before[k][(e.y0 + y) * 80 + e.x1 / 8]);
            EXPECT_EQ(vram(k, e.x0 / 8, e.y1 - y), before[k][(e.y1 - y) * 80 + e.x0 / 8]);
        }
    // Shadow strips in d, the outline around the body in d, the face in c.
    EXPECT_EQ(pixel(e.x1, e.y1), 4);
    EXPECT_EQ(pixel(e.x0 + 8, e.y1), 4);
    EXPECT_EQ(pixel(e.x1, e.y0 + 8), 4);
    EXPECT_EQ(pixel(e.x1 - 8, e.y1 - 8), 4);
    EXPECT_EQ(pixel(e.x0, e.y0), 4);
    EXPECT_EQ(pixel(e.x0 + 1, e.y0 + 1), 1);
    EXPECT_EQ(pixel(e.x1 - 9, e.y1 - 9), 1);
    // The bevel (face 1: colour 9) and the inner outline around the text rows.
    EXPECT_EQ(pixel(e.x0 + 3, e.y0 + e.th - 2), 9);
    EXPECT_EQ(pixel(e.x0 + 3, e.y1 - 7 - 5), 9);
    EXPECT_EQ(pixel(e.x1 - 7 - 5, e.y0 + e.th - 2), 9);
    EXPECT_EQ(pixel(e.x0 + 4, e.y0 + e.th - 1), 4);
    EXPECT_EQ(pixel(e.x1 - 7 - 4, e.y1 - 7 - 4), 4);
    EXPECT_EQ(pixel(e.x1 - 7 - 3, e.y1 - 7 - 3), 1);

    // Blank at cell 11, the title in cells 12-39, blank at cell 40, in colour 15 on 1.
    const int ty = e.y0 + 3;
    EXPECT_EQ(w->cur_y, ty);
    EXPECT_EQ(w->cur_x, e.x0 + 41 * 8);
    EXPECT_FALSE(cell_has(e.x0 + 11 * 8, ty, 15));
    EXPECT_TRUE(cell_has(e.x0 + 12 * 8, ty, 15));
    EXPECT_TRUE(cell_has(e.x0 + 39 * 8, ty, 15));
    EXPECT_FALSE(cell_has(e.x0 + 40 * 8, ty, 15));
    EXPECT_TRUE(cell_has(e.x0 + 10 * 8, ty, 4));   // the striped band beside it
    EXPECT_FALSE(cell_has(e.x0 + 11 * 8, ty, 4));
    EXPECT_EQ(w->fg, 7);
    EXPECT_EQ(w->bg, 1);
    EXPECT_EQ(w->attr, ATTR_UNDERLINE);
}

TEST_F(Frames, TitleIsWrittenWithoutTheWindowsAttributes) {
    Window* w = window_open(160, 80, 16, 10, 8, 18, 20, false);
    ASSERT_NE(w, nullptr);
    draw_title_frame(w, "MENU"_sj, 15, 0, 7, 8);
    const wmtest::Screen plain = screen();
    w->attr = ATTR_WIDE | ATTR_BOLD | ATTR_UNDERLINE;
    draw_title_frame(w, "MENU"_sj, 15, 0, 7, 8);
    EXPECT_EQ(screen(), plain);
    EXPECT_EQ(w->attr, ATTR_WIDE | ATTR_BOLD | ATTR_UNDERLINE);
}

TEST_F(Frames, OddMarginPutsTheExtraCellToTheRight) {
    // 20 cells, 5 title bytes: 15 cells of margin, 7 on the left (blank included), 8 on the right.
    Window* w = window_open(80, 40, 20, 2, 8, 16, 20, false);
    ASSERT_NE(w, nullptr);
    draw_title_frame(w, "TITLE"_sj, 15, 7, 2, 0);
    EXPECT_EQ(w->cur_x, w->x + (6 + 1 + 5 + 1) * 8);
    const int ty = w->y + 2;
    EXPECT_FALSE(cell_has(w->x + 6 * 8, ty, 15));
    EXPECT_TRUE(cell_has(w->x + 7 * 8, ty, 15));
    EXPECT_TRUE(cell_has(w->x + 11 * 8, ty, 15));
    EXPECT_FALSE(cell_has(w->x + 12 * 8, ty, 15));
}

TEST_F(Frames, BevelColourFollowsTheFace) {
    struct Case {
        int16_t face, bevel;
    };
    for (const Case c : {Case{9, 8}, Case{12, 8}, Case{0, 0}, Case{7, 15}, Case{2, 10}}) {
        SCOPED_TRACE(testing::Message() << "face " << c.face);
        Window* w = window_open(40, 40, 30, 4, 8, 18, 22, false);
        ASSERT_NE(w, nullptr);
        draw_title_frame(w, "X"_sj, 15, 7, c.face, 5);
        const Edges e = edges(w);
        EXPECT_EQ(pixel(e.x0 + 3, e.y0 + e.th + 4), c.bevel);           // left bevel
        EXPECT_EQ(pixel(e.x0 + 20, e.y0 + e.th - 2), c.bevel);          // top bevel
        EXPECT_EQ(pixel(e.x0 + 20, e.y1 - 1), c.bevel);                 // bottom, unshadowed
        EXPECT_EQ(pixel(e.x1 - 1, e.y0 + 10), c.bevel);                 // right, unshadowed
        EXPECT_EQ(pixel(e.x1, e.y1), 5);                                // the outline
        EXPECT_EQ(pixel(e.x1 - 4, e.y1 - 4), 5);                        // the inner outline
        window_close(w);
    }
}

TEST_F(Frames, StripesHaveTheSamePhaseForWindowsOnePixelApart) {
    for (int16_t y : {100, 101}) {
        SCOPED_TRACE(testing::Message() << "top row " << y);
        Window* w = window_open(40, y, 30, 4, 8, 18, 22, false);
        ASSERT_NE(w, nullptr);
        draw_title_frame(w, "X"_sj, 15, 7, 6, 1);
        const int ty = y + 3;
        for (int row = ty; row < ty + 16; ++row)
            EXPECT_EQ(pixel(w->x + 4, row), (row - y) % 2 == 0 ? 6 : 1) << "row " << row;
        window_close(w);
    }
}

TEST_F(Frames, DialogFrame) {
    struct Case {
        int16_t frame, bright;
    };
    for (const Case c : {Case{3, 11}, Case{0, 8}, Case{9, 9}}) {
        SCOPED_TRACE(testing::Message() << "frame colour " << c.frame);
        Window* w = window_open(380, 301, 26, 4, 8, 18, 5, false);
        ASSERT_NE(w, nullptr);
        draw_dialog_frame(w, 0, 7, c.frame);
        const int x0 = w->x, y0 = w->y, x2 = w->x + w->width - 3, y2 = w->y + w->height - 3;
        EXPECT_EQ(x2 + 2, w->x + w->width - 1);
        // The outer outline and the inner edge lines in the bright colour, the outer in 0.
        EXPECT_EQ(pixel(x0, y0), c.bright);
        EXPECT_EQ(pixel(x2, y2), c.bright);
        EXPECT_EQ(pixel(x0 + 50, y2 + 1), c.bright);
        EXPECT_EQ(pixel(x2 + 1, y0 + 20), c.bright);
        EXPECT_EQ(pixel(x0 + 50, y2 + 2), 0);
        EXPECT_EQ(pixel(x2 + 2, y0 + 20), 0);
        EXPECT_EQ(pixel(x2 + 2, y2 + 2), 0);
        // The inner outline in the frame colour, the face in the background colour.
        EXPECT_EQ(pixel(x0 + 5, y0 + 30), c.frame);
        EXPECT_EQ(pixel(x0 + 6, y0 + 30), 7);
        EXPECT_EQ(pixel(x2 - 6, y2 - 6), 7);
        // The band: a checkerboard of the frame colour and 15, anchored at the top-left.
        EXPECT_EQ(pixel(x0 + 2, y0 + 2), 15);
        EXPECT_EQ(pixel(x0 + 3, y0 + 2), c.frame);
        EXPECT_EQ(pixel(x0 + 2, y0 + 3), c.frame);
        EXPECT_EQ(pixel(x0 + 3, y0 + 3), 15);
        EXPECT_EQ(w->fg, 0);
        EXPECT_EQ(w->bg, 7);
        window_close(w);
    }
}

TEST_F(Frames, HalftoneHasTheSamePhaseForDialogsOnePixelApart) {
    for (int16_t y : {300, 301}) {
        SCOPED_TRACE(testing::Message() << "top row " << y);
        Window* w = window_open(376, y, 26, 4, 8, 18, 5, false);
        ASSERT_NE(w, nullptr);
        draw_dialog_frame(w, 0, 7, 2);
        for (int dy = 1; dy < 5; ++dy)
            for (int dx = 1; dx < 16; ++dx)
                EXPECT_EQ(pixel(w->x + dx, y + dy), (dx + dy) % 2 == 0 ? 15 : 2)
                    << dx << "," << dy;
        window_close(w);
    }
}

TEST_F(Frames, WindowBoxIsRelativeToTheWindow) {
    Window* w = window_open(120, 48, 20, 4, 8, 16, 16, false);
    ASSERT_NE(w, nullptr);
    const uint8_t left_of = pixel(119, 50), right_of = pixel(131, 50), below = pixel(125, 54);
    window_box(w, 0, 2, 10, 5, 13, 2, 0, 0, 0, nullptr);
    EXPECT_EQ(pixel(120, 50), 13);
    EXPECT_EQ(pixel(130, 53), 13);
    EXPECT_EQ(pixel(119, 50), left_of);
    EXPECT_EQ(pixel(131, 50), right_of);
    EXPECT_EQ(pixel(125, 54), below);
    window_close(w);
}

}  // namespace
