// The statics of the display layer, and display_reset, which puts them back to their
// values at program load (a test or a host starting the program afresh).
#include "display/display.h"

DisplayState display_state;

void display_reset() { reset_state(display_state); }

void set_planes(int16_t planes) {
    plane_count = planes;
    for (int p = 0; p < 4; ++p) plane_table[p] = pc98::segment(pc98::PLANE_SEGMENTS[p]);
}
