// The statics of the display layer, and display_reset, which puts them back to their
// values at program load (a test or a host starting the program afresh).
#include "display/display.h"

DisplayState display_state;

void display_reset() { reset_state(display_state); }
