// Drawing the machine's screen into a window: where the 640x400 picture goes in a window
// of any size (place): by whole factors, or filled past the largest whole factor with a
// sharp filter, square pixels or 4:3 as on a PC-98 monitor; the window system's side as a Canvas (rows of pixels put at a
// place, black filled), and a Painter that converts a rectangle of the screen a slice at
// a time, scales it into a band of a few hundred KB and puts the band, so that neither a
// whole frame nor a window-sized image is ever held on our side. Each window host has
// its canvases: SurfaceCanvas (an SDL surface) and X11Canvas (an X11 window) in
// hosts/window, a GDI one in hosts/win32.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "hosts/common/screen_watch.h"
#include "pc98/machine.h"

namespace host {

// How the picture is fitted into a window.
struct Fit {
    bool fill = false;   // past the largest whole factor, on to fill the window (sharp filter)
    bool tube = false;   // 4:3, as PC-98 monitors showed 640x400: each pixel 1.2 times as tall as wide
};

// Where the 640x400 picture goes in a window of `width` x `height` pixels: `w` x `h` at
// x, y, centred, the rest black. By default square pixels at the largest whole scale that
// fits (at least 1). With fit.tube the picture is 4:3 (640 x 480 at scale 1); with
// fit.fill it is as large as the window takes at that shape, but never below scale 1.
// A picture of other than 640*scale x 400*scale is drawn with the sharp filter: each
// screen pixel a solid block, and a window pixel that straddles the edge of two blocks a
// blend of them by how much of each it covers.
struct Placement {
    int scale = 1, x = 0, y = 0;
    int w = 640, h = 400;
    bool whole() const { return w == 640 * scale && h == 400 * scale; }
};
Placement fit_picture(int width, int height, Fit fit = {});

// A window's size in points, the unit of its mouse positions, and in pixels, the unit the
// picture is placed in: they differ where the window system scales windows (a HiDPI
// display under Wayland) and are the same on X11.
struct WindowSize {
    int points_w = 1, points_h = 1, pixels_w = 1, pixels_h = 1;
};
// A position in window points as a pixel of the screen placed by `p` (not clamped: it may
// lie off the screen).
std::pair<int, int> screen_point(const Placement& p, const WindowSize& size, int x, int y);
// The window point over the middle of screen pixel (x, y), where a pointer the program put
// there is shown; screen_point gives (x, y) back wherever a point is no wider than a
// screen pixel (always on X11).
std::pair<int, int> window_point(const Placement& p, const WindowSize& size, int x, int y);

// A window's pixels, as the window system takes them. Rectangles given are always inside
// 0, 0, width(), height().
class Canvas {
public:
    virtual ~Canvas() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
    // w x h pixels of 0x00RRGGBB at x, y: `pixels` holds h rows of w.
    virtual void put(int x, int y, int w, int h, const uint32_t* pixels) = 0;
    virtual void fill_black(int x, int y, int w, int h) = 0;
    // Makes what was put since the last show visible; `drawn` bounds it.
    virtual void show(const Area& drawn) = 0;
};

class Painter {
public:
    // Draws `area` of the machine's screen (pointer drawn in) into the canvas as
    // fit_picture() puts it with `fit`, or with `whole` all of it and the black around it,
    // then shows it; returns the rectangle of the canvas drawn, inside the canvas (empty
    // when nothing of `area` falls inside it).
    Area draw(Canvas& canvas, const pc98::Machine& m, const Area& area, bool whole);

    Fit fit;

    // The band's budget in pixels (256 KB); a band is never less than one screen row.
    static constexpr int BAND_PIXELS = 64 * 1024;

    // Along one axis of a picture `length` pixels long for `source` screen pixels: the
    // screen pixel each window pixel starts in, and the weight (0-256) of the next one,
    // which it takes in where it straddles their edge.
    struct Tap {
        uint16_t from = 0, weight = 0;
    };
    static void taps(int source, int length, std::vector<Tap>& out);

private:
    // A placement of other than whole factors: through the sharp filter.
    void draw_filtered(Canvas& canvas, const pc98::Machine& m, const Placement& p, const Area& drawn);

    std::vector<uint32_t> slice_ = std::vector<uint32_t>((ScreenWatch::SLICE_ROWS + 1) * pc98::SCREEN_W);
    std::vector<uint32_t> band_ = std::vector<uint32_t>(BAND_PIXELS);
    std::vector<uint32_t> row_;      // one screen row's blend across the rectangle
    std::vector<Tap> across_, down_;
    int across_for_ = 0, down_for_ = 0;   // the lengths the taps were made for
};

}  // namespace host
