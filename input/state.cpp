// The statics of the input layer and their reset to the values they have at program load.
#include "input/input.h"

InputState input_state;

void input_reset() { reset_state(input_state); }
