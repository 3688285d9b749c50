// The window host's keyboard in the key map's names: SDL's key codes (SDL_Keycode) and
// modifier state (SDL_Keymod) as host::KeyName and host::KeyModifiers. A code the key map does
// not read is KeyName::other; Num Lock and Caps Lock are no modifiers.
#pragma once

#include <cstdint>

#include "hosts/common/keymap.h"

namespace host {

KeyName sdl_key(int32_t sym);
KeyModifiers sdl_modifiers(uint16_t mod);

}  // namespace host
