// A canvas (hosts/common/canvas.h) on a window's device context: each band the Painter
// makes goes to the window with StretchDIBits, one picture pixel to one window pixel (the
// Painter has scaled it already, whole factors and the sharp filter alike, so that the
// window shows the same pixels as on Linux), and the black with FillRect. Nothing of the
// window's size is held on our side.
#pragma once

#include <windows.h>

#include "hosts/common/canvas.h"

namespace host {

class GdiCanvas : public Canvas {
public:
    GdiCanvas(HDC dc, int width, int height) : dc_(dc), width_(width), height_(height) {}
    int width() const override { return width_; }
    int height() const override { return height_; }
    void put(int x, int y, int w, int h, const uint32_t* pixels) override;
    void fill_black(int x, int y, int w, int h) override;
    void show(const Area& drawn) override;

private:
    HDC dc_;
    int width_, height_;
};

}  // namespace host
