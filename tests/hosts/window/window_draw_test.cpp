#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "hosts/window/surface_canvas.h"
#include "pc98/frame.h"
#include "support/machine_test.h"

namespace {

using host::Area;

// A busy screen: random planes in sixteen colours, text over them, the pointer shown.
struct BusyScreen {
    pc98::Machine machine{test::test_config()};
    std::vector<uint32_t> frame = std::vector<uint32_t>(pc98::SCREEN_W * pc98::SCREEN_H);
    BusyScreen() {
        std::mt19937 random(98);
        machine.vram.palette_mode = 2;
        for (auto& c : machine.vram.palette) c = static_cast<uint16_t>(random() & 0xFFF);
        for (auto& plane : machine.vram.planes)
            for (auto& b : plane) b = static_cast<uint8_t>(random());
        for (int i = 0; i < 200; ++i) machine.console.text.cells[random() % machine.console.text.cells.size()] = 'A' + i % 26;
        machine.mouse.x = 630, machine.mouse.y = 3, machine.mouse.shown = true;
        pc98::render_frame(machine, frame.data(), true);
    }
};

// Whatever the window's size and pixel format, the painter draws only inside the window
// and reports what it drew; each pixel there is the frame's pixel that fit_picture() puts
// under it, and with `whole` every other pixel is black.
TEST(Painter, DrawsTheScreenAsPlacedAndOnlyInsideTheWindow) {
    BusyScreen screen;
    struct Case {
        int w, h;
        Area area;
        bool whole;
        Uint32 format = SDL_PIXELFORMAT_RGB888;
    };
    const Case cases[] = {
        {20, 400, {0, 0, 640, 400}, false},   {8, 792, {300, 0, 40, 400}, false},
        {640, 10, {0, 100, 640, 300}, false}, {640, 10, {0, 0, 8, 16}, false},
        {1, 1, {0, 0, 1, 1}, false},          {20, 400, {0, 0, 8, 16}, false},   // off the visible strip
        {1280, 800, {600, 380, 40, 20}, false}, {1366, 768, {0, 0, 640, 400}, false},
        {20, 400, {}, true},                  {640, 400, {}, true},
        {1283, 905, {}, true},                {3200, 2000, {}, true},   // scale 5: bands of a few rows
        {1280, 800, {5, 7, 3, 390}, false},   {1000, 500, {}, true, SDL_PIXELFORMAT_RGB565},
        {1280, 800, {}, true, SDL_PIXELFORMAT_ABGR8888},
    };
    for (const Case& c : cases) {
        const std::string name = std::to_string(c.w) + "x" + std::to_string(c.h) + " " + SDL_GetPixelFormatName(c.format);
        SDL_Surface* window = SDL_CreateRGBSurfaceWithFormat(0, c.w, c.h, 32, c.format);
        ASSERT_NE(window, nullptr) << name;
        const uint32_t unpainted = SDL_MapRGB(window->format, 1, 2, 3);
        SDL_FillRect(window, nullptr, unpainted);
        host::SurfaceCanvas canvas(window);
        host::Painter painter;
        const Area r = painter.draw(canvas, screen.machine, c.area, c.whole);
        EXPECT_GE(r.x, 0) << name;
        EXPECT_GE(r.y, 0) << name;
        EXPECT_LE(r.x + r.w, c.w) << name;
        EXPECT_LE(r.y + r.h, c.h) << name;
        const host::Placement p = host::fit_picture(c.w, c.h);
        const Area a = c.whole ? Area{0, 0, 640, 400} : c.area;
        const int bytes = window->format->BytesPerPixel;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                uint32_t pixel = 0;
                std::memcpy(&pixel, static_cast<const uint8_t*>(window->pixels) + y * window->pitch + x * bytes, bytes);
                const int fx = (x - p.x) / p.scale, fy = (y - p.y) / p.scale;
                const bool on_picture = x >= p.x && y >= p.y && fx < 640 && fy < 400;
                const bool in_area = on_picture && fx >= a.x && fx < a.x + a.w && fy >= a.y && fy < a.y + a.h;
                const bool in_r = x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
                uint32_t want = unpainted;
                if (in_area) {
                    const uint32_t f = screen.frame[fy * 640 + fx];
                    want = SDL_MapRGB(window->format, uint8_t(f >> 16), uint8_t(f >> 8), uint8_t(f));
                } else if (c.whole && !on_picture) {
                    want = SDL_MapRGB(window->format, 0, 0, 0);
                }
                ASSERT_EQ(pixel, want) << name << " at " << x << "," << y;
                if (in_area) {
                    ASSERT_TRUE(in_r) << name << " at " << x << "," << y;
                }
            }
        SDL_FreeSurface(window);
    }
}

// Mouse positions come in window points, the picture is placed in pixels: the point the
// program's pointer is shown at lies in the window and falls back on the pointer's own
// screen pixel wherever a point is no wider than a screen pixel (else on a neighbour), at
// whole factors, filled and 4:3.
TEST(Placement, WindowPointsAndScreenPixelsMeet) {
    const host::WindowSize sizes[] = {
        {640, 400, 640, 400},      // X11, scale 1
        {1500, 950, 1500, 950},    // X11, scale 2, picture centred with margins
        {640, 400, 1280, 800},     // HiDPI at twice the density: scale 2
        {1280, 800, 1920, 1200},   // one and a half times: scale 3
        {700, 450, 1050, 675},     // one and a half times, scale 1: a point is wider than a screen pixel
    };
    const host::Fit fits[] = {{}, {true, false}, {false, true}, {true, true}};
    for (const host::Fit& fit : fits) {
    for (const host::WindowSize& s : sizes) {
        const host::Placement p = host::fit_picture(s.pixels_w, s.pixels_h, fit);
        const std::string name = std::to_string(s.points_w) + "x" + std::to_string(s.points_h) + " in " +
                                 std::to_string(s.pixels_w) + "x" + std::to_string(s.pixels_h) +
                                 (fit.fill ? " filled" : "") + (fit.tube ? " 4:3" : "");
        // Where a point is no wider than the narrowest block a screen pixel gets.
        if (p.x < 0 || p.y < 0) continue;   // a picture the window cuts
        const bool round_trip = s.pixels_w <= s.points_w * (p.w / pc98::SCREEN_W) &&
                                s.pixels_h <= s.points_h * (p.h / pc98::SCREEN_H);
        for (int x = 0; x < pc98::SCREEN_W; ++x) {
            const auto [wx, wy] = host::window_point(p, s, x, x % pc98::SCREEN_H);
            ASSERT_TRUE(wx >= 0 && wx < s.points_w && wy >= 0 && wy < s.points_h) << name << " pixel " << x;
            const auto [sx, sy] = host::screen_point(p, s, wx, wy);
            if (round_trip) {
                ASSERT_EQ(sx, x) << name << " pixel " << x;
                ASSERT_EQ(sy, x % pc98::SCREEN_H) << name << " pixel " << x;
            } else {
                // The next one it can reach (at the edge of a filled window, the one before).
                ASSERT_LE(std::abs(sx - x), 1) << name << " pixel " << x;
                ASSERT_LE(std::abs(sy - x % pc98::SCREEN_H), 1) << name << " pixel " << x;
            }
        }
    }
    }
    // On X11 the program's pointer is shown on the middle of its screen pixel; at twice
    // the density a point is a screen pixel of scale 2; off the picture is off the screen.
    const host::WindowSize x11{1280, 800, 1280, 800}, hidpi{640, 400, 1280, 800}, margins{1500, 950, 1500, 950};
    EXPECT_EQ(host::window_point(host::fit_picture(1280, 800), x11, 10, 20), (std::pair<int, int>{21, 41}));
    EXPECT_EQ(host::screen_point(host::fit_picture(1280, 800), hidpi, 10, 20), (std::pair<int, int>{10, 20}));
    EXPECT_EQ(host::screen_point(host::fit_picture(1500, 950), margins, 109, 74), (std::pair<int, int>{-1, -1}));
    EXPECT_EQ(host::screen_point(host::fit_picture(1500, 950), margins, 110, 75), (std::pair<int, int>{0, 0}));
}

// Where the picture goes when filled or shown 4:3: 640x400 fills the height of a
// 1366x768 screen (1229 wide, not a third of the screen at scale 1), 4:3 makes it
// 1024x768; a window 4:3 by whole factors shows 640x480 per scale; filling never goes
// below scale 1 (a small window cuts the picture as before).
TEST(Placement, FilledAndFourToThree) {
    struct Case {
        int w, h;
        host::Fit fit;
        host::Placement want;
    };
    const Case cases[] = {
        {1366, 768, {}, {1, 363, 184, 640, 400}},
        {1366, 768, {true, false}, {1, 68, 0, 1229, 768}},
        {1366, 768, {true, true}, {1, 171, 0, 1024, 768}},
        {1366, 768, {false, true}, {1, 363, 144, 640, 480}},
        {1920, 1080, {true, false}, {2, 96, 0, 1728, 1080}},
        {1280, 1024, {true, false}, {2, 0, 112, 1280, 800}},   // whole: the same as by whole factors
        {1300, 900, {false, true}, {1, 330, 210, 640, 480}},
        {1920, 1440, {false, true}, {3, 0, 0, 1920, 1440}},
        {500, 300, {true, true}, {1, -70, -90, 640, 480}},
    };
    for (const Case& c : cases) {
        const host::Placement p = host::fit_picture(c.w, c.h, c.fit);
        const std::string name = std::to_string(c.w) + "x" + std::to_string(c.h) + (c.fit.fill ? " filled" : "") +
                                 (c.fit.tube ? " 4:3" : "");
        EXPECT_EQ((std::vector<int>{p.scale, p.x, p.y, p.w, p.h}),
                  (std::vector<int>{c.want.scale, c.want.x, c.want.y, c.want.w, c.want.h})) << name;
    }
}

// Filled and 4:3 pictures through the sharp filter, against the area average of the
// frame under each window pixel worked out here in floating point: every pixel within
// one step of it in each channel; most pixels are a screen pixel's colour exactly (the
// solid blocks), and those that are not lie on a block's edge. A changed rectangle draws
// only the window pixels it reaches, edge blends included.
// (At less than twice the size most blocks are one or two pixels: about one in two is a
// blend, as the filter wants.)
TEST(Painter, FillsWithSolidBlocksBlendedAtTheirEdges) {
    BusyScreen screen;
    struct Case {
        int w, h;
        host::Fit fit;
        Area area;
        bool whole;
    };
    const Case cases[] = {
        {1366, 768, {true, false}, {}, true},
        {1366, 768, {true, true}, {}, true},
        {1366, 768, {false, true}, {}, true},
        {1366, 768, {true, false}, {100, 50, 8, 16}, false},
        {1400, 1000, {true, true}, {630, 390, 10, 10}, false},
        {1920, 1080, {true, false}, {0, 0, 640, 400}, false},
    };
    for (const Case& c : cases) {
        const std::string name = std::to_string(c.w) + "x" + std::to_string(c.h) + (c.fit.fill ? " filled" : "") +
                                 (c.fit.tube ? " 4:3" : "") + (c.whole ? "" : " area");
        SDL_Surface* window = SDL_CreateRGBSurfaceWithFormat(0, c.w, c.h, 32, SDL_PIXELFORMAT_RGB888);
        ASSERT_NE(window, nullptr);
        const uint32_t unpainted = 0x010203;
        SDL_FillRect(window, nullptr, unpainted);
        host::SurfaceCanvas canvas(window);
        host::Painter painter;
        painter.fit = c.fit;
        const Area r = painter.draw(canvas, screen.machine, c.area, c.whole);
        const host::Placement p = host::fit_picture(c.w, c.h, c.fit);
        const Area a = c.whole ? Area{0, 0, 640, 400} : c.area;
        const double sx = 640.0 / p.w, sy = 400.0 / p.h;
        long solid = 0, blended = 0;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                const uint32_t got = static_cast<const uint32_t*>(window->pixels)[y * window->pitch / 4 + x] & 0xFFFFFF;
                const bool on_picture = x >= p.x && y >= p.y && x < p.x + p.w && y < p.y + p.h;
                if (!on_picture) {
                    ASSERT_EQ(got, c.whole ? 0u : unpainted) << name << " at " << x << "," << y;
                    continue;
                }
                // The screen pixels under window pixel (x, y), with the share of each.
                const double x0 = (x - p.x) * sx, x1 = x0 + sx, y0 = (y - p.y) * sy, y1 = y0 + sy;
                double sum[3] = {0, 0, 0};
                bool touches = false;
                for (int fy = int(y0); fy < y1 && fy < 400; ++fy)
                    for (int fx = int(x0); fx < x1 && fx < 640; ++fx) {
                        const double share = (std::min<double>(x1, fx + 1) - std::max<double>(x0, fx)) *
                                             (std::min<double>(y1, fy + 1) - std::max<double>(y0, fy)) / (sx * sy);
                        if (share < 1e-9) continue;   // an edge it only meets
                        const uint32_t f = screen.frame[fy * 640 + fx];
                        for (int ch = 0; ch < 3; ++ch) sum[ch] += share * ((f >> (16 - 8 * ch)) & 0xFF);
                        touches |= fx >= a.x && fx < a.x + a.w && fy >= a.y && fy < a.y + a.h;
                    }
                if (!touches && !c.whole) {
                    ASSERT_EQ(got, unpainted) << name << " at " << x << "," << y << ": drawn outside the area";
                    continue;
                }
                ASSERT_TRUE(x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h) << name << " at " << x << "," << y;
                for (int ch = 0; ch < 3; ++ch)
                    ASSERT_LE(std::abs(int((got >> (16 - 8 * ch)) & 0xFF) - int(std::lround(sum[ch]))), 2)
                        << name << " at " << x << "," << y << " channel " << ch;
                const bool on_edge = int(x0) != int(std::ceil(x1 - 1e-9) - 1) || int(y0) != int(std::ceil(y1 - 1e-9) - 1);
                if (on_edge) {
                    ++blended;
                } else {
                    ASSERT_EQ(got, screen.frame[int(y0) * 640 + int(x0)]) << name << " at " << x << "," << y;
                    ++solid;
                }
            }
        EXPECT_GT(solid, 0) << name;
        if (c.whole) {
            EXPECT_GT(blended, 0) << name;
        }
        SDL_FreeSurface(window);
    }
}

}  // namespace
