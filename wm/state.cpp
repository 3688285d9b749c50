// Statics of the window manager: the window stack, the EMS mapping slots and whether
// EMS was found; wm_reset puts them back to their values at program load.
#include "wm/wm.h"

WmState wm_state;

void wm_reset() { reset_state(wm_state); }
