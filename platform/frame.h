// What the screen shows, as 640x400 pixels of 0x00RRGGBB: the graphics planes through
// the palette, the text layer over them, and the mouse pointer when asked for and shown.
// Shared by the PNG screenshots and the window host.
#pragma once

#include <cstdint>

namespace pc98 {

class Machine;

void render_frame(const Machine& m, uint32_t* out, bool with_pointer);

}  // namespace pc98
