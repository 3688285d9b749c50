#include "hosts/win32/gdi_canvas.h"

namespace host {

void GdiCanvas::put(int x, int y, int w, int h, const uint32_t* pixels) {
    // 0x00RRGGBB words are the bytes B, G, R, 0: a 32-bit DIB as it is, rows top down.
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    ::StretchDIBits(dc_, x, y, w, h, 0, 0, w, h, pixels, &info, DIB_RGB_COLORS, SRCCOPY);
}

void GdiCanvas::fill_black(int x, int y, int w, int h) {
    const RECT r{x, y, x + w, y + h};
    ::FillRect(dc_, &r, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
}

void GdiCanvas::show(const Area&) {
    // GDI batches its calls per thread: sent now, so that the picture shows before a wait.
    ::GdiFlush();
}

}  // namespace host
