#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "host/canvas.h"
#include "platform/frame.h"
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
// and reports what it drew; each pixel there is the frame's pixel that place() puts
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
        const host::Placement p = host::place(c.w, c.h);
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

}  // namespace
