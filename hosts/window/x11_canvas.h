// A canvas straight on an X11 window, drawn with Xlib: each band is sent with XPutImage
// (which copies it into the request, so the band is free again at once) and the black
// with XFillRectangle; the window has no image of its own size anywhere, neither here
// nor in shared memory. Only a TrueColor visual of 32 bits a pixel with the masks
// 0xFF0000, 0xFF00, 0xFF is drawn this way; pixels go in this machine's byte order and
// Xlib turns them for a server of the other.
#pragma once

#include <memory>

#include "hosts/common/canvas.h"

struct _XDisplay;
struct _XGC;

namespace host {

class X11Canvas : public Canvas {
public:
    // The canvas for `window` (an X11 Window) on `display`, or null when the window's
    // visual is not one drawn this way.
    static std::unique_ptr<X11Canvas> make(_XDisplay* display, unsigned long window);
    ~X11Canvas() override;
    X11Canvas(const X11Canvas&) = delete;
    X11Canvas& operator=(const X11Canvas&) = delete;

    // The window's size in pixels, as last known; what is put is clipped to it.
    void resize(int width, int height) { width_ = width, height_ = height; }
    int width() const override { return width_; }
    int height() const override { return height_; }
    void put(int x, int y, int w, int h, const uint32_t* pixels) override;
    void fill_black(int x, int y, int w, int h) override;
    void show(const Area& drawn) override;

private:
    X11Canvas(_XDisplay* display, unsigned long window, _XGC* gc, int depth, int width, int height);

    _XDisplay* display_;
    unsigned long window_;
    _XGC* gc_;
    int depth_;
    int width_, height_;
};

}  // namespace host
