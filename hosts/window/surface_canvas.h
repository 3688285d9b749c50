// A canvas (hosts/common/canvas.h) drawn into an SDL surface of any pixel format: the
// window's own where Xlib drawing is not taken, or any surface.
#pragma once

#include "hosts/common/canvas.h"

struct SDL_Surface;
struct SDL_Window;

namespace host {

// Draws into an SDL surface of any pixel format; with `window`, the surface is that
// window's and show() updates the window from it.
class SurfaceCanvas : public Canvas {
public:
    explicit SurfaceCanvas(SDL_Surface* surface, SDL_Window* window = nullptr) : surface_(surface), window_(window) {}
    int width() const override;
    int height() const override;
    void put(int x, int y, int w, int h, const uint32_t* pixels) override;
    void fill_black(int x, int y, int w, int h) override;
    void show(const Area& drawn) override;

private:
    SDL_Surface* surface_;
    SDL_Window* window_;
};

}  // namespace host
