#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "host/window.h"

namespace {

using host::Area;

// Every rectangle draw_frame reports lies inside the window, whatever its size; what it
// draws there is the frame as place() puts it.
TEST(DrawFrame, TheRectangleDrawnIsAlwaysInsideTheWindow) {
    std::vector<uint32_t> frame(640 * 400);
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint32_t>((i * 2654435761u) & 0xFFFFFF);
    struct Case {
        int w, h;
        Area area;
        bool whole;
    };
    const Case cases[] = {
        {20, 400, {0, 0, 640, 400}, false},  {8, 792, {300, 0, 40, 400}, false},
        {640, 10, {0, 100, 640, 300}, false}, {640, 10, {0, 0, 8, 16}, false},
        {1, 1, {0, 0, 1, 1}, false},          {20, 400, {0, 0, 8, 16}, false},   // off the visible strip
        {1280, 800, {600, 380, 40, 20}, false}, {1366, 768, {0, 0, 640, 400}, false},
        {20, 400, {}, true},
    };
    for (const Case& c : cases) {
        SDL_Surface* window = SDL_CreateRGBSurfaceWithFormat(0, c.w, c.h, 32, SDL_PIXELFORMAT_RGB888);
        ASSERT_NE(window, nullptr);
        const SDL_Rect r = host::draw_frame(window, frame.data(), c.area, c.whole);
        const std::string name = std::to_string(c.w) + "x" + std::to_string(c.h);
        EXPECT_GE(r.x, 0) << name;
        EXPECT_GE(r.y, 0) << name;
        EXPECT_LE(r.x + r.w, c.w) << name;
        EXPECT_LE(r.y + r.h, c.h) << name;
        // Each pixel drawn is the frame's pixel under it.
        const host::Placement p = host::place(c.w, c.h);
        const auto* pixels = static_cast<const uint32_t*>(window->pixels);
        for (int y = r.y; y < r.y + r.h; y += 7)
            for (int x = r.x; x < r.x + r.w; x += 5) {
                const int fx = (x - p.x) / p.scale, fy = (y - p.y) / p.scale;
                if (fx < 0 || fy < 0 || fx >= 640 || fy >= 400) continue;   // the black around
                ASSERT_EQ(pixels[y * window->pitch / 4 + x] & 0xFFFFFF, frame[fy * 640 + fx]) << name;
            }
        SDL_FreeSurface(window);
    }
}

}  // namespace
