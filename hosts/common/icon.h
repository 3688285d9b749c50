// The program's icon: a PC-98 window of the editor's own look (the framed slot menu with
// its title bar and a highlighted item, its shadow on the blue desktop tile), drawn on a
// grid of 16x16 cells at any size. The window host gives it to its window; the build
// writes it as PNG files for the icon theme (tools/make_icon.cpp).
#pragma once

#include "hosts/common/png.h"

namespace host {

// The icon as `size` x `size` pixels (size a multiple of 16 draws crisp cells).
Image app_icon(int size);

}  // namespace host
