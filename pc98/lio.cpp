#include "pc98/lio.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "pc98/machine.h"
#include "pc98/vram.h"

namespace pc98 {

namespace {

constexpr uint8_t LIO_DONE = 0x00;
constexpr uint8_t LIO_BAD_PARAMETER = 0x05;   // a field out of range: nothing is done
constexpr uint8_t LIO_NO_FUNCTION = 0xFF;     // no LIO function behind the vector

constexpr uint8_t GINIT = 0xA0, GSCREEN = 0xA1, GCOLOR1 = 0xA3, GCOLOR2 = 0xA4,
                  GCLS = 0xA5, GLINE = 0xA7, GPAINT2 = 0xAA;

// Entry k of the ROM (function A0h + k) starts at this offset; each entry is an IRET,
// the work itself being done by Lio::call when a vector with segment F990h is called.
constexpr uint16_t entry_offset(int k) { return static_cast<uint16_t>(0x0100 + 0x10 * k); }

std::array<uint8_t, PLANE_BACKING>& rom() {
    static auto image = [] {
        std::array<uint8_t, PLANE_BACKING> bytes = {};
        for (int k = 0; k < 16; ++k) {
            const uint16_t offset = entry_offset(k);
            bytes[0x0006 + 4 * k] = static_cast<uint8_t>(offset & 0xFF);
            bytes[0x0007 + 4 * k] = static_cast<uint8_t>(offset >> 8);
            bytes[offset] = 0xCF;  // IRET
        }
        return bytes;
    }();
    return image;
}

// A repeating pattern anchored to the screen: rows of one byte per plane in use,
// screen line y taking row y mod rows, each byte covering one screen byte.
struct Tile {
    const uint8_t* bytes = nullptr;
    int rows = 0;
    int planes = 0;
    const uint8_t* row(int y) const { return bytes + (y % rows) * planes; }
};

// Writes into the planes in use, clipped to the screen. Every write takes one source
// byte per plane for the screen line: each pixel gets its bit from that byte, so a
// solid colour is bytes of 00h/FFh and a tile row is the tile's bytes (opaque).
class Painter {
public:
    explicit Painter(Vram& vram) : vram_(vram), planes_(vram.planes_in_use()) {}

    int planes() const { return planes_; }

    std::array<uint8_t, 4> solid(uint8_t colour) const {
        std::array<uint8_t, 4> src = {};
        for (int p = 0; p < planes_; ++p) src[p] = (colour >> p) & 1 ? 0xFF : 0x00;
        return src;
    }

    // The two edge bytes are masked; the bytes between them are filled whole.
    void span(int y, int x1, int x2, const uint8_t* src) {
        if (y < 0 || y >= SCREEN_H) return;
        x1 = std::max(x1, 0);
        x2 = std::min(x2, SCREEN_W - 1);
        if (x1 > x2) return;
        const int first = x1 >> 3, last = x2 >> 3;
        auto left = static_cast<uint8_t>(0xFF >> (x1 & 7));
        const auto right = static_cast<uint8_t>(0xFF << (7 - (x2 & 7)));
        if (first == last) left &= right;
        for (int p = 0; p < planes_; ++p) {
            uint8_t* line = vram_.planes[p].data() + y * 80;
            line[first] = static_cast<uint8_t>((line[first] & ~left) | (src[p] & left));
            if (last == first) continue;
            std::memset(line + first + 1, src[p], static_cast<size_t>(last - first - 1));
            line[last] = static_cast<uint8_t>((line[last] & ~right) | (src[p] & right));
        }
    }

    void span(int y, int x1, int x2, uint8_t colour) { span(y, x1, x2, solid(colour).data()); }
    void span(int y, int x1, int x2, const Tile& tile) {
        if (y >= 0) span(y, x1, x2, tile.row(y));
    }
    void plot(int x, int y, const uint8_t* src) { span(y, x, x, src); }

private:
    Vram& vram_;
    int planes_;
};

// Parameter blocks arrive as bytes of the caller's area; they are copied out field for
// field as the packed records define them.
template <class Block>
Block read_block(const void* block) {
    Block b;
    std::memcpy(&b, block, sizeof b);
    return b;
}

int64_t floor_div(int64_t a, int64_t b) {  // b > 0
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// A line with both end points: the long axis is stepped one pixel at a time and the
// short one rounded, halves up. The rounding is of the absolute coordinate, so the
// same pixels are set whichever end the line is drawn from.
void draw_line(Painter& out, int x1, int y1, int x2, int y2, uint8_t colour) {
    const auto src = out.solid(colour);
    const int dx = x2 - x1, dy = y2 - y1;
    const int n = std::max(std::abs(dx), std::abs(dy));
    if (n == 0) {
        out.plot(x1, y1, src.data());
        return;
    }
    const auto along = [n](int start, int delta, int i) {
        return start + static_cast<int>(floor_div(2 * int64_t{i} * delta + n, 2 * int64_t{n}));
    };
    for (int i = 0; i <= n; ++i) out.plot(along(x1, dx, i), along(y1, dy, i), src.data());
}

void draw_outline(Painter& out, int x1, int y1, int x2, int y2, uint8_t colour) {
    out.span(y1, x1, x2, colour);
    out.span(y2, x1, x2, colour);
    const auto src = out.solid(colour);
    for (int y = y1 + 1; y < y2; ++y) {
        out.plot(x1, y, src.data());
        out.plot(x2, y, src.data());
    }
}

uint8_t gline(const LioGline& g, Vram& vram) {
    Painter out(vram);
    if (g.kind == 0) {
        draw_line(out, g.x1, g.y1, g.x2, g.y2, g.colour);
        return LIO_DONE;
    }
    if (g.kind > 2) return LIO_BAD_PARAMETER;
    const int x1 = std::min(g.x1, g.x2), x2 = std::max(g.x1, g.x2);
    const int y1 = std::min(g.y1, g.y2), y2 = std::max(g.y1, g.y2);
    if (g.kind == 1) {
        draw_outline(out, x1, y1, x2, y2, g.colour);
        return LIO_DONE;
    }
    switch (g.style) {
    case 0:
        for (int y = y1; y <= y2; ++y) out.span(y, x1, x2, g.colour);
        return LIO_DONE;
    case 1: {
        const auto inside = static_cast<uint8_t>(g.pattern & 0xFF);
        draw_outline(out, x1, y1, x2, y2, g.colour);
        for (int y = y1 + 1; y < y2; ++y) out.span(y, x1 + 1, x2 - 1, inside);
        return LIO_DONE;
    }
    case 2: {
        const Tile tile{g.tile, g.tile_len / out.planes(), out.planes()};
        if (!tile.bytes || tile.rows == 0) return LIO_BAD_PARAMETER;
        for (int y = y1; y <= y2; ++y) out.span(y, x1, x2, tile);
        return LIO_DONE;
    }
    default:
        return LIO_BAD_PARAMETER;
    }
}

// Flood fill of the 4-connected area around the start whose pixels are not of the
// border colour. Which pixels belong to the area is decided by a visited map of its
// own, not by the colours painted so far, so a tile holding the border colour still
// fills exactly the bounded area. Filled by horizontal runs.
uint8_t gpaint2(const LioGpaint2& g, Vram& vram) {
    Painter out(vram);
    const Tile tile{g.tile, g.tile_len / out.planes(), out.planes()};
    if (!tile.bytes || tile.rows == 0) return LIO_BAD_PARAMETER;
    const auto border = static_cast<uint8_t>(g.border & ((1 << out.planes()) - 1));
    if (g.x < 0 || g.x >= SCREEN_W || g.y < 0 || g.y >= SCREEN_H) return LIO_DONE;

    // The visited map holds a bit per pixel; a pixel is of the border colour when every
    // plane in use has the border's bit there.
    std::vector<uint64_t> visited(SCREEN_W * SCREEN_H / 64, 0);
    std::array<uint8_t, 4> border_bytes = {};
    for (int p = 0; p < out.planes(); ++p) border_bytes[p] = (border >> p) & 1 ? 0xFF : 0x00;
    const auto open = [&](int x, int y) {
        const int i = y * SCREEN_W + x;
        if (visited[i >> 6] >> (i & 63) & 1) return false;
        const int at = y * 80 + (x >> 3);
        uint8_t differs = 0;
        for (int p = 0; p < out.planes(); ++p) differs |= vram.planes[p][at] ^ border_bytes[p];
        return (differs & (0x80 >> (x & 7))) != 0;
    };
    const auto mark = [&](int y, int left, int right) {
        for (int i = y * SCREEN_W + left, end = y * SCREEN_W + right + 1; i < end;) {
            const int bit = i & 63, n = std::min(64 - bit, end - i);
            visited[i >> 6] |= (n == 64 ? ~uint64_t{0} : ((uint64_t{1} << n) - 1)) << bit;
            i += n;
        }
    };
    struct Seed {
        int16_t x, y;
    };
    std::vector<Seed> seeds{{g.x, g.y}};
    while (!seeds.empty()) {
        const Seed s = seeds.back();
        seeds.pop_back();
        if (!open(s.x, s.y)) continue;
        int left = s.x, right = s.x;
        while (left > 0 && open(left - 1, s.y)) --left;
        while (right < SCREEN_W - 1 && open(right + 1, s.y)) ++right;
        mark(s.y, left, right);
        out.span(s.y, left, right, tile);
        for (const int y : {s.y - 1, s.y + 1}) {
            if (y < 0 || y >= SCREEN_H) continue;
            for (int x = left; x <= right; ++x) {
                if (!open(x, y)) continue;
                seeds.push_back({static_cast<int16_t>(x), static_cast<int16_t>(y)});
                while (x < right && open(x + 1, y)) ++x;
            }
        }
    }
    return LIO_DONE;
}

}  // namespace

uint8_t* lio_rom_image() { return rom().data(); }

uint8_t Lio::call(uint8_t number, void* block, Vram& vram) {
    switch (number) {
    case GINIT:
        view_x1 = 0;
        view_y1 = 0;
        view_x2 = SCREEN_W - 1;
        view_y2 = SCREEN_H - 1;
        background = 0;
        border = 0;
        foreground = 7;
        screen_mode = 3;
        initialised = true;
        return LIO_DONE;
    case GSCREEN: {
        const auto b = read_block<LioGscreen>(block);
        if (b.mode != 3) return LIO_BAD_PARAMETER;  // only 640x400 colour exists here
        screen_mode = b.mode;
        vram.display_on = b.display != 0;
        return LIO_DONE;
    }
    case GCOLOR1: {
        const auto b = read_block<LioGcolor1>(block);
        if (b.palette_mode > 2) return LIO_BAD_PARAMETER;
        background = b.background;
        border = b.border;
        foreground = b.foreground;
        vram.palette_mode = b.palette_mode;
        return LIO_DONE;
    }
    case GCOLOR2: {
        const auto b = read_block<LioGcolor2>(block);
        if (b.index > 15) return LIO_BAD_PARAMETER;
        vram.palette[b.index] = b.colour & 0x0FFF;
        return LIO_DONE;
    }
    case GCLS: {
        // The planes in use take the background colour.
        Painter out(vram);
        for (int y = 0; y < SCREEN_H; ++y) out.span(y, 0, SCREEN_W - 1, background);
        return LIO_DONE;
    }
    case GLINE:
        return gline(read_block<LioGline>(block), vram);
    case GPAINT2:
        return gpaint2(read_block<LioGpaint2>(block), vram);
    default:
        return LIO_NO_FUNCTION;
    }
}

// INT A0h+k: runs the LIO function whose ROM entry the vector points at.
uint8_t lio_call(uint8_t interrupt_number, void* block) {
    Machine& m = machine();
    m.enter();
    const Vector& v = m.interrupts.vectors[interrupt_number];
    if (v.segment != LIO_ROM_SEGMENT) return LIO_NO_FUNCTION;
    for (int k = 0; k < 16; ++k)
        if (v.offset == entry_offset(k)) return m.lio.call(static_cast<uint8_t>(0xA0 + k), block, m.vram);
    return LIO_NO_FUNCTION;
}

}  // namespace pc98
