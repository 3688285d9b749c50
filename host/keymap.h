// How the window host reads the host keyboard: editing and function keys become PC-98
// keys (sent through the console's current key strings), Ctrl+letter a control byte,
// F12 a screenshot. Characters, Space included, come from SDL's text input instead, so
// that an input method's text arrives whole. The table is also what the README lists.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "platform/console.h"

namespace host {

struct KeyMapEntry {
    SDL_Keycode sym;
    bool shift;           // true: only with Shift held; false: only without
    pc98::HostKey key;
    const char* host_name;   // the host key as the README names it
    const char* pc98_name;   // the PC-98 key it stands for
};

extern const KeyMapEntry KEY_MAP[];
extern const size_t KEY_MAP_SIZE;

struct KeyAction {
    enum Kind : uint8_t { none, key, ctrl, screenshot } kind = none;
    pc98::HostKey host_key = pc98::HostKey::esc;   // kind key
    char letter = 0;                               // kind ctrl: 'A'..'Z'
};

// The action of a key-down event with the modifier state `mod`.
KeyAction map_key(SDL_Keycode sym, uint16_t mod);

}  // namespace host
