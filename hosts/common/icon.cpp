#include "hosts/common/icon.h"

namespace host {

namespace {

// The cells of the icon, one character a cell: the desktop tile (d, D), the window's
// frame (w), its title bar (t) with the title's star (s), the body (b), text (x), the
// highlighted item (h) with its text (k), and the shadow (S).
constexpr const char* CELLS[16] = {
    "dDdDdDdDdDdDdDdD",
    "DdDdDdDdDdDdDdDd",
    "dwwwwwwwwwwwwwdD",
    "DwtstttttttttwSd",
    "dwwwwwwwwwwwwwSD",
    "DwbbbbbbbbbbbwSd",
    "dwbxxxbxxbbbbwSD",
    "DwbbbbbbbbbbbwSd",
    "dwhkkkhkkhhhhwSD",
    "DwbbbbbbbbbbbwSd",
    "dwbxxxbxxxbbbwSD",
    "DwbbbbbbbbbbbwSd",
    "dwwwwwwwwwwwwwSD",
    "DdSSSSSSSSSSSSSD",
    "dDdDdDdDdDdDdDdD",
    "DdDdDdDdDdDdDdDd",
};

uint32_t colour(char c) {
    switch (c) {
    case 'd': return 0x000088;   // the desktop tile's two blues
    case 'D': return 0x0000BB;
    case 'w': return 0xFFFFFF;
    case 't': return 0x0000FF;
    case 's': return 0xFFFF00;
    case 'b': return 0xAAAAAA;
    case 'x': return 0x000000;
    case 'h': return 0x00FFFF;
    case 'k': return 0x000000;
    case 'S': return 0x000000;
    default: return 0x000088;
    }
}

}  // namespace

Image app_icon(int size) {
    Image image;
    image.width = image.height = size;
    image.pixels.resize(static_cast<size_t>(size) * size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const char* row = CELLS[y * 16 / size];
            image.pixels[static_cast<size_t>(y) * size + x] = colour(row[x * 16 / size]);
        }
    return image;
}

}  // namespace host
