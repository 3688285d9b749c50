#include "hosts/common/canvas.h"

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
    const int picture_w = p.w, picture_h = p.h;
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

// The first window pixel of screen pixel `k` along an axis of `source` screen pixels shown
// `length` window pixels long: the first whose start lies in it.
int first_pixel(int k, int source, int length) { return static_cast<int>((int64_t{k} * length + source - 1) / source); }

// Blends two pixels of 0x00RRGGBB, `w` (0-256) of `b`.
inline uint32_t mix(uint32_t a, uint32_t b, uint32_t w) {
    if (w == 0) return a;
    const uint32_t rb = ((a & 0xFF00FF) * (256 - w) + (b & 0xFF00FF) * w + 0x800080) >> 8;
    const uint32_t g = ((a & 0x00FF00) * (256 - w) + (b & 0x00FF00) * w + 0x008000) >> 8;
    return (rb & 0xFF00FF) | (g & 0x00FF00);
}

}  // namespace

Placement fit_picture(int width, int height, Fit fit) {
    Placement p;
    const int unit_h = fit.tube ? 480 : pc98::SCREEN_H;   // the picture's height at scale 1
    p.scale = std::max(1, std::min(width / pc98::SCREEN_W, height / unit_h));
    p.w = pc98::SCREEN_W * p.scale;
    p.h = unit_h * p.scale;
    if (fit.fill && width >= p.w && height >= p.h) {
        // As large as the window takes at that shape: limited by its width or its height.
        if (int64_t{width} * unit_h <= int64_t{height} * pc98::SCREEN_W) {
            p.w = width;
            p.h = static_cast<int>((int64_t{width} * unit_h * 2 + pc98::SCREEN_W) / (2 * pc98::SCREEN_W));
        } else {
            p.h = height;
            p.w = static_cast<int>((int64_t{height} * pc98::SCREEN_W * 2 + unit_h) / (2 * unit_h));
        }
    }
    p.x = (width - p.w) / 2;
    p.y = (height - p.h) / 2;
    return p;
}

std::pair<int, int> screen_point(const Placement& p, const WindowSize& size, int x, int y) {
    const int px = scale_down(x, size.pixels_w, size.points_w), py = scale_down(y, size.pixels_h, size.points_h);
    return {scale_down(px - p.x, pc98::SCREEN_W, p.w), scale_down(py - p.y, pc98::SCREEN_H, p.h)};
}

std::pair<int, int> window_point(const Placement& p, const WindowSize& size, int x, int y) {
    const int x0 = first_pixel(x, pc98::SCREEN_W, p.w), x1 = first_pixel(x + 1, pc98::SCREEN_W, p.w);
    const int y0 = first_pixel(y, pc98::SCREEN_H, p.h), y1 = first_pixel(y + 1, pc98::SCREEN_H, p.h);
    // Kept inside the window: a picture that fills it ends at its last point.
    return {std::clamp(point_in(p.x + x0, std::max(1, x1 - x0), size.pixels_w, size.points_w), 0, size.points_w - 1),
            std::clamp(point_in(p.y + y0, std::max(1, y1 - y0), size.pixels_h, size.points_h), 0, size.points_h - 1)};
}

void Painter::taps(int source, int length, std::vector<Tap>& out) {
    out.resize(static_cast<size_t>(length));
    for (int i = 0; i < length; ++i) {
        // Window pixel i covers [i, i + 1) * source / length of the screen's pixels.
        const int64_t lo = int64_t{i} * source, hi = lo + source;
        const int k = static_cast<int>(lo / length);
        const int64_t edge = int64_t{k + 1} * length;
        int weight = 0;
        if (hi > edge && k + 1 < source) weight = static_cast<int>(((hi - edge) * 256 + source / 2) / source);
        out[static_cast<size_t>(i)] = {static_cast<uint16_t>(k), static_cast<uint16_t>(weight)};
    }
}

Area Painter::draw(Canvas& canvas, const pc98::Machine& m, const Area& area, bool whole) {
    const Area window{0, 0, canvas.width(), canvas.height()};
    const Placement p = fit_picture(window.w, window.h, fit);
    const int s = p.scale;
    const Area a = whole ? Area{0, 0, pc98::SCREEN_W, pc98::SCREEN_H} : area;
    if (whole) fill_margins(canvas, p);
    if (!p.whole()) {
        // The window pixels that take in any of `a`, a blend at its edges included.
        Area reach;
        if (!a.empty()) {
            const int x0 = static_cast<int>(int64_t{a.x} * p.w / pc98::SCREEN_W);
            const int y0 = static_cast<int>(int64_t{a.y} * p.h / pc98::SCREEN_H);
            const int x1 = first_pixel(a.x + a.w, pc98::SCREEN_W, p.w), y1 = first_pixel(a.y + a.h, pc98::SCREEN_H, p.h);
            reach = intersect({p.x + x0, p.y + y0, x1 - x0, y1 - y0}, {p.x, p.y, p.w, p.h});
        }
        const Area drawn = intersect(reach, window);
        if (!drawn.empty()) draw_filtered(canvas, m, p, drawn);
        const Area shown = whole ? window : drawn;
        if (!shown.empty()) canvas.show(shown);
        return shown;
    }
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

void Painter::draw_filtered(Canvas& canvas, const pc98::Machine& m, const Placement& p, const Area& drawn) {
    if (across_for_ != p.w) taps(pc98::SCREEN_W, across_for_ = p.w, across_);
    if (down_for_ != p.h) taps(pc98::SCREEN_H, down_for_ = p.h, down_);
    const Tap* across = across_.data() + (drawn.x - p.x);
    const Tap* down = down_.data() + (drawn.y - p.y);
    const int rows_in_band = std::max(1, static_cast<int>(band_.size() / static_cast<size_t>(drawn.w)));
    if (band_.size() < static_cast<size_t>(drawn.w)) band_.resize(static_cast<size_t>(drawn.w));
    row_.resize(static_cast<size_t>(drawn.w));
    // Source rows a slice at a time, with the row after the slice, which its last window
    // rows may blend in.
    const int last = drawn.h - 1;
    int out_row = 0;
    for (int from = down[0].from; out_row <= last; from += ScreenWatch::SLICE_ROWS) {
        const int to = std::min(from + ScreenWatch::SLICE_ROWS, pc98::SCREEN_H);   // rows starting here
        pc98::render_rows(m, from, std::min(to + 1, pc98::SCREEN_H), slice_.data(), true);
        // One screen row across the rectangle, blended at the block edges.
        auto blend_across = [&](int screen_row, uint32_t* out) {
            const uint32_t* src = slice_.data() + static_cast<size_t>(screen_row - from) * pc98::SCREEN_W;
            for (int i = 0; i < drawn.w; ++i) {
                const Tap t = across[i];
                out[i] = mix(src[t.from], t.weight ? src[t.from + 1] : 0, t.weight);
            }
        };
        int band_rows = 0, band_top = drawn.y + out_row;
        while (out_row <= last && down[out_row].from < to) {
            const Tap t = down[out_row];
            uint32_t* out = band_.data() + static_cast<size_t>(band_rows) * drawn.w;
            blend_across(t.from, out);
            if (t.weight) {
                blend_across(t.from + 1, row_.data());
                for (int i = 0; i < drawn.w; ++i) out[i] = mix(out[i], row_[static_cast<size_t>(i)], t.weight);
            }
            ++out_row;
            if (++band_rows == rows_in_band) {
                canvas.put(drawn.x, band_top, drawn.w, band_rows, band_.data());
                band_top += band_rows;
                band_rows = 0;
            }
        }
        if (band_rows) canvas.put(drawn.x, band_top, drawn.w, band_rows, band_.data());
    }
}

}  // namespace host
