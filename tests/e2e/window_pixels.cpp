// zk_window_pixels WINDOW SHOT.png: reads an X11 window's pixels back from the server
// (XGetImage) and compares them with a 640x400 screenshot as the window host places it:
// each picture pixel scaled, the rest black. A visual of fewer bits a channel than 8 is
// compared in its own bits. Exit status 0 when they agree, 1 with the first difference
// and the count on stdout, 2 when the window or the file cannot be read.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "hosts/window/canvas.h"
#include "hosts/common/png.h"

namespace {

// A channel of `pixel` under `mask`, and the same channel of 8 bits cut to that width.
struct Channel {
    unsigned long mask;
    unsigned of_pixel(unsigned long pixel) const { return unsigned((pixel & mask) >> std::countr_zero(mask)); }
    unsigned of_rgb(unsigned value8) const { return value8 >> (8 - std::popcount(mask)); }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: zk_window_pixels WINDOW SHOT.png\n");
        return 2;
    }
    host::Image shot;
    std::string error;
    if (!host::read_png(argv[2], shot, error) || shot.width != 640 || shot.height != 400) {
        std::fprintf(stderr, "zk_window_pixels: %s: %s\n", argv[2], error.empty() ? "not 640x400" : error.c_str());
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "zk_window_pixels: no display\n");
        return 2;
    }
    const Window window = std::strtoul(argv[1], nullptr, 0);
    XWindowAttributes a;
    if (!XGetWindowAttributes(display, window, &a) || a.visual->c_class != TrueColor) {
        std::fprintf(stderr, "zk_window_pixels: no TrueColor window %s\n", argv[1]);
        return 2;
    }
    XImage* image = XGetImage(display, window, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    if (!image) {
        std::fprintf(stderr, "zk_window_pixels: cannot read the window's pixels\n");
        return 2;
    }
    const Channel channels[] = {{a.visual->red_mask}, {a.visual->green_mask}, {a.visual->blue_mask}};
    const host::Placement p = host::fit_picture(a.width, a.height);
    long differ = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const int fx = (x - p.x) / p.scale, fy = (y - p.y) / p.scale;
            const bool on_picture = x >= p.x && y >= p.y && fx < 640 && fy < 400;
            const uint32_t want = on_picture ? shot.pixels[fy * 640 + fx] : 0;
            const unsigned long got = XGetPixel(image, x, y);
            bool same = true;
            for (int c = 0; c < 3; ++c)
                same &= channels[c].of_pixel(got) == channels[c].of_rgb((want >> (16 - 8 * c)) & 0xFF);
            if (!same && differ++ == 0)
                std::printf("%dx%d window: pixel %d,%d is %06lx, the shot's %06x\n", a.width, a.height, x, y, got, want);
        }
    if (differ) std::printf("%ld pixels differ\n", differ);
    XDestroyImage(image);
    XCloseDisplay(display);
    return differ ? 1 : 0;
}
