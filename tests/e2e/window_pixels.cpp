// zk_window_pixels WINDOW SHOT.png [X Y W H]: reads an X11 window's pixels back from the
// server (XGetImage) and compares them with a 640x400 screenshot as the window host places
// it: each picture pixel scaled, the rest black. With X Y W H the picture is expected in
// that rectangle of the window, of any size: each window pixel then the average of the
// shot's pixels under it by the share it covers (worked out here in floating point),
// within 2 of it in each channel, and exactly a shot pixel where it lies inside one (the
// sharp filter's solid blocks). A visual of fewer bits a channel than 8 is compared in
// its own bits. Exit status 0 when they agree, 1 with the first difference and the count
// on stdout, 2 when the window or the file cannot be read.
// zk_window_pixels --same WINDOW OTHER: the two windows (of the same server) are of one
// size and hold the same pixels, every one (zkedit.exe's window beside the Linux one's).
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "hosts/common/canvas.h"
#include "hosts/common/png.h"

namespace {

// A channel of `pixel` under `mask`, and the same channel of 8 bits cut to that width.
struct Channel {
    unsigned long mask;
    unsigned of_pixel(unsigned long pixel) const { return unsigned((pixel & mask) >> std::countr_zero(mask)); }
    unsigned of_rgb(unsigned value8) const { return value8 >> (8 - std::popcount(mask)); }
};

// The pixels of two windows compared one by one; the exit status as main's.
int same_windows(const char* first, const char* second) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "zk_window_pixels: no display\n");
        return 2;
    }
    XImage* images[2] = {nullptr, nullptr};
    XWindowAttributes a[2];
    const char* names[2] = {first, second};
    for (int i = 0; i < 2; ++i) {
        const Window window = std::strtoul(names[i], nullptr, 0);
        if (!XGetWindowAttributes(display, window, &a[i]) ||
            !(images[i] = XGetImage(display, window, 0, 0, a[i].width, a[i].height, AllPlanes, ZPixmap))) {
            std::fprintf(stderr, "zk_window_pixels: cannot read the window %s\n", names[i]);
            return 2;
        }
    }
    long differ = 0;
    if (a[0].width != a[1].width || a[0].height != a[1].height) {
        std::printf("the windows are %dx%d and %dx%d\n", a[0].width, a[0].height, a[1].width, a[1].height);
        differ = 1;
    } else {
        for (int y = 0; y < a[0].height; ++y)
            for (int x = 0; x < a[0].width; ++x) {
                const unsigned long p0 = XGetPixel(images[0], x, y), p1 = XGetPixel(images[1], x, y);
                if (p0 != p1 && differ++ == 0)
                    std::printf("pixel %d,%d is %06lx in %s, %06lx in %s\n", x, y, p0, first, p1, second);
            }
        if (differ) std::printf("%ld pixels differ\n", differ);
    }
    for (XImage* image : images) XDestroyImage(image);
    XCloseDisplay(display);
    return differ ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--same") return same_windows(argv[2], argv[3]);
    if (argc != 3 && argc != 7) {
        std::fprintf(stderr, "usage: zk_window_pixels WINDOW SHOT.png [X Y W H]\n");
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
    const bool given = argc == 7;
    const int px = given ? std::atoi(argv[3]) : p.x, py = given ? std::atoi(argv[4]) : p.y;
    const int pw = given ? std::atoi(argv[5]) : 640 * p.scale, ph = given ? std::atoi(argv[6]) : 400 * p.scale;
    const double sx = 640.0 / pw, sy = 400.0 / ph;
    long differ = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const bool on_picture = x >= px && y >= py && x < px + pw && y < py + ph;
            // The shot's pixels under this window pixel, each by the share it covers.
            double want[3] = {0, 0, 0};
            int tolerance = 0;
            if (on_picture) {
                const double x0 = (x - px) * sx, x1 = x0 + sx, y0 = (y - py) * sy, y1 = y0 + sy;
                int under = 0;
                for (int fy = int(y0); fy < y1 - 1e-9 && fy < 400; ++fy)
                    for (int fx = int(x0); fx < x1 - 1e-9 && fx < 640; ++fx) {
                        const double share = (std::min<double>(x1, fx + 1) - std::max<double>(x0, fx)) *
                                             (std::min<double>(y1, fy + 1) - std::max<double>(y0, fy)) / (sx * sy);
                        const uint32_t f = shot.pixels[fy * 640 + fx];
                        for (int c = 0; c < 3; ++c) want[c] += share * ((f >> (16 - 8 * c)) & 0xFF);
                        ++under;
                    }
                tolerance = under > 1 ? 2 : 0;
            }
            const unsigned long got = XGetPixel(image, x, y);
            bool same = true;
            for (int c = 0; c < 3; ++c) {
                const int expected = channels[c].of_rgb(static_cast<unsigned>(std::lround(want[c])));
                same &= std::abs(int(channels[c].of_pixel(got)) - expected) <= tolerance;
            }
            if (!same && differ++ == 0)
                std::printf("%dx%d window: pixel %d,%d is %06lx, expected about %02x%02x%02x\n", a.width, a.height, x, y,
                            got, unsigned(std::lround(want[0])), unsigned(std::lround(want[1])),
                            unsigned(std::lround(want[2])));
        }
    if (differ) std::printf("%ld pixels differ\n", differ);
    XDestroyImage(image);
    XCloseDisplay(display);
    return differ ? 1 : 0;
}
