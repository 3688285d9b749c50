#include "hosts/window/canvas.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

namespace host {

namespace {

Area intersect(const Area& a, const Area& b) {
    const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    if (x0 >= x1 || y0 >= y1) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

// The black around the picture: the strips above and below it, and left and right of it.
void fill_margins(Canvas& canvas, const Placement& p) {
    const Area window{0, 0, canvas.width(), canvas.height()};
    const int picture_w = pc98::SCREEN_W * p.scale, picture_h = pc98::SCREEN_H * p.scale;
    const Area strips[] = {
        {0, 0, window.w, p.y},
        {0, p.y + picture_h, window.w, window.h - (p.y + picture_h)},
        {0, p.y, p.x, picture_h},
        {p.x + picture_w, p.y, window.w - (p.x + picture_w), picture_h},
    };
    for (const Area& strip : strips)
        if (const Area a = intersect(strip, window); !a.empty()) canvas.fill_black(a.x, a.y, a.w, a.h);
}

// a * b / c rounded down, for any signs of a (b and c above 0).
int scale_down(int a, int b, int c) {
    const int64_t n = int64_t{a} * b;
    return static_cast<int>(n >= 0 ? n / c : -((-n + c - 1) / c));
}

// Along one axis, the window point for the screen pixel whose window pixels start at
// `start`: the point over its middle pixel, or where that point begins before the screen
// pixel (a point wider than a pixel), the first point that begins inside it.
int point_in(int start, int scale, int pixels, int points) {
    const int middle = scale_down(start + scale / 2, points, pixels);
    if (scale_down(middle, pixels, points) >= start) return middle;
    return -scale_down(-start, points, pixels);
}

}  // namespace

Placement fit_picture(int width, int height) {
    Placement p;
    p.scale = std::max(1, std::min(width / pc98::SCREEN_W, height / pc98::SCREEN_H));
    p.x = (width - pc98::SCREEN_W * p.scale) / 2;
    p.y = (height - pc98::SCREEN_H * p.scale) / 2;
    return p;
}

std::pair<int, int> screen_point(const Placement& p, const WindowSize& size, int x, int y) {
    const int px = scale_down(x, size.pixels_w, size.points_w), py = scale_down(y, size.pixels_h, size.points_h);
    return {scale_down(px - p.x, 1, p.scale), scale_down(py - p.y, 1, p.scale)};
}

std::pair<int, int> window_point(const Placement& p, const WindowSize& size, int x, int y) {
    return {point_in(p.x + x * p.scale, p.scale, size.pixels_w, size.points_w),
            point_in(p.y + y * p.scale, p.scale, size.pixels_h, size.points_h)};
}

int SurfaceCanvas::width() const { return surface_->w; }
int SurfaceCanvas::height() const { return surface_->h; }

void SurfaceCanvas::put(int x, int y, int w, int h, const uint32_t* pixels) {
    if (SDL_MUSTLOCK(surface_) && SDL_LockSurface(surface_) != 0) return;
    auto* to = static_cast<uint8_t*>(surface_->pixels) + static_cast<ptrdiff_t>(y) * surface_->pitch +
               x * surface_->format->BytesPerPixel;
    SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_RGB888, pixels, w * 4, surface_->format->format, to, surface_->pitch);
    if (SDL_MUSTLOCK(surface_)) SDL_UnlockSurface(surface_);
}

void SurfaceCanvas::fill_black(int x, int y, int w, int h) {
    const SDL_Rect r{x, y, w, h};
    SDL_FillRect(surface_, &r, SDL_MapRGB(surface_->format, 0, 0, 0));
}

void SurfaceCanvas::show(const Area& drawn) {
    if (!window_) return;
    const SDL_Rect r{drawn.x, drawn.y, drawn.w, drawn.h};
    SDL_UpdateWindowSurfaceRects(window_, &r, 1);
}

Area Painter::draw(Canvas& canvas, const pc98::Machine& m, const Area& area, bool whole) {
    const Area window{0, 0, canvas.width(), canvas.height()};
    const Placement p = fit_picture(window.w, window.h);
    const int s = p.scale;
    const Area a = whole ? Area{0, 0, pc98::SCREEN_W, pc98::SCREEN_H} : area;
    if (whole) fill_margins(canvas, p);
    // Clipped to the window: nothing is ever put beyond its edge.
    const Area drawn = a.empty() ? Area{} : intersect({p.x + a.x * s, p.y + a.y * s, a.w * s, a.h * s}, window);
    if (!drawn.empty()) {
        // The screen's rows and columns under the rectangle drawn.
        const int sx0 = (drawn.x - p.x) / s, sx1 = (drawn.x + drawn.w - p.x + s - 1) / s;
        const int sy0 = (drawn.y - p.y) / s, sy1 = (drawn.y + drawn.h - p.y + s - 1) / s;
        const size_t row_pixels = static_cast<size_t>(drawn.w) * s;   // one screen row, scaled
        if (band_.size() < row_pixels) band_.resize(row_pixels);
        const int rows = static_cast<int>(std::clamp<size_t>(band_.size() / row_pixels, 1, ScreenWatch::SLICE_ROWS));
        convert_slices(m, sy0, sy1, rows, slice_.data(), [&](int y0, int y1, const uint32_t* slice) {
            const int top = std::max(drawn.y, p.y + y0 * s), bottom = std::min(drawn.y + drawn.h, p.y + y1 * s);
            uint32_t* out = band_.data();
            for (int wy = top; wy < bottom;) {
                // One screen row across the rectangle, each pixel s times, then copied
                // down for the window rows it covers.
                const int y = (wy - p.y) / s;
                const int next = std::min(bottom, p.y + (y + 1) * s);
                const uint32_t* from = slice + static_cast<size_t>(y - y0) * pc98::SCREEN_W;
                uint32_t* o = out;
                for (int x = sx0, wx = drawn.x; x < sx1; ++x) {
                    const int end = std::min(drawn.x + drawn.w, p.x + (x + 1) * s);
                    o = std::fill_n(o, end - wx, from[x]);
                    wx = end;
                }
                for (int k = 1; k < next - wy; ++k) std::memcpy(out + k * drawn.w, out, drawn.w * sizeof(uint32_t));
                out += static_cast<size_t>(next - wy) * drawn.w;
                wy = next;
            }
            canvas.put(drawn.x, top, drawn.w, bottom - top, band_.data());
        });
    }
    const Area shown = whole ? window : drawn;
    if (!shown.empty()) canvas.show(shown);
    return shown;
}

}  // namespace host
