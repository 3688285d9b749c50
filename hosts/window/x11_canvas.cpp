#include "hosts/window/x11_canvas.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <bit>

namespace host {

namespace {

constexpr unsigned long RED = 0xFF0000, GREEN = 0xFF00, BLUE = 0xFF;

// Bits a pixel of images of `depth` on this server.
int bits_per_pixel(Display* display, int depth) {
    int count = 0, bits = 0;
    XPixmapFormatValues* formats = XListPixmapFormats(display, &count);
    for (int i = 0; i < count; ++i)
        if (formats[i].depth == depth) bits = formats[i].bits_per_pixel;
    if (formats) XFree(formats);
    return bits;
}

}  // namespace

std::unique_ptr<X11Canvas> X11Canvas::make(_XDisplay* display, unsigned long window) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) return nullptr;
    const Visual* v = attributes.visual;
    if (v->c_class != TrueColor || v->red_mask != RED || v->green_mask != GREEN || v->blue_mask != BLUE ||
        bits_per_pixel(display, attributes.depth) != 32)
        return nullptr;
    GC gc = XCreateGC(display, window, 0, nullptr);
    if (!gc) return nullptr;
    XSetForeground(display, gc, 0);   // black, in a TrueColor visual
    return std::unique_ptr<X11Canvas>(
        new X11Canvas(display, window, gc, attributes.depth, attributes.width, attributes.height));
}

X11Canvas::X11Canvas(_XDisplay* display, unsigned long window, _XGC* gc, int depth, int width, int height)
    : display_(display), window_(window), gc_(gc), depth_(depth), width_(width), height_(height) {}

X11Canvas::~X11Canvas() { XFreeGC(display_, gc_); }

void X11Canvas::put(int x, int y, int w, int h, const uint32_t* pixels) {
    // The image's header only, over the caller's pixels.
    XImage image{};
    image.width = w;
    image.height = h;
    image.format = ZPixmap;
    image.data = reinterpret_cast<char*>(const_cast<uint32_t*>(pixels));
    image.byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
    image.bitmap_unit = 32;
    image.bitmap_bit_order = image.byte_order;
    image.bitmap_pad = 32;
    image.depth = depth_;
    image.bytes_per_line = w * 4;
    image.bits_per_pixel = 32;
    image.red_mask = RED;
    image.green_mask = GREEN;
    image.blue_mask = BLUE;
    if (!XInitImage(&image)) return;
    XPutImage(display_, window_, gc_, &image, 0, 0, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h));
}

void X11Canvas::fill_black(int x, int y, int w, int h) {
    XFillRectangle(display_, window_, gc_, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h));
}

void X11Canvas::show(const Area&) { XFlush(display_); }

}  // namespace host
