// The Win32 window host's keyboard in the key map's names: a virtual key of WM_KEYDOWN
// or WM_SYSKEYDOWN, with its extended-key flag, as host::KeyName, and the modifiers held
// as host::KeyModifiers. The keypad with Num Lock off sends the editing keys' virtual
// keys without the extended flag and names them the same (Insert, Delete, the arrows,
// Home, End, Page Up and Down); with Num Lock on its digits come as characters
// (WM_CHAR), as the main keys' do. A key the map does not read is KeyName::other.
#pragma once

#include <cstdint>

#include "hosts/common/keymap.h"

namespace host {

KeyName win32_key(uint32_t virtual_key, bool extended);
// From the keys' states as the window's thread saw them (GetKeyState).
KeyModifiers win32_modifiers();

}  // namespace host
