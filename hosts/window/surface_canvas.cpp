#include "hosts/window/surface_canvas.h"

#include <SDL.h>

namespace host {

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

}  // namespace host
