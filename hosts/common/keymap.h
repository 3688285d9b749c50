// How the interactive hosts read the host keyboard: editing and function keys become
// PC-98 keys (sent through the console's current key strings), Ctrl+letter a control
// byte, F12 a screenshot, F11 and Alt+Return full screen on or off (the window host;
// the browser has its own). Characters, Space included, come from the host's text input
// instead, so that an input method's text arrives whole. One table serves the window host
// (SDL key codes) and the web page (the browser's key names); it is also what the README
// lists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "pc98/console.h"

namespace host {

struct KeyMapEntry {
    int32_t sym;             // the SDL_Keycode of the window host (0 in the web build)
    const char* dom_key;     // the browser's KeyboardEvent.key of the web page
    bool shift;              // true: only with Shift held; false: only without
    pc98::HostKey key;
    const char* host_name;   // the host key as the README names it
    const char* pc98_name;   // the PC-98 key it stands for
};

extern const KeyMapEntry KEY_MAP[];
extern const size_t KEY_MAP_SIZE;

struct KeyAction {
    enum Kind : uint8_t { none, key, ctrl, screenshot, fullscreen } kind = none;
    pc98::HostKey host_key = pc98::HostKey::esc;   // kind key
    char letter = 0;                               // kind ctrl: 'A'..'Z'
};

#ifndef __EMSCRIPTEN__
// The action of an SDL key-down event with the modifier state `mod` (SDL_Keymod).
KeyAction map_key(int32_t sym, uint16_t mod);
#endif

struct KeyModifiers {
    bool shift = false, ctrl = false, alt = false;   // alt: Alt or the system key (Meta)
};
// The action of a browser keydown with KeyboardEvent.key `key`.
KeyAction map_dom_key(std::string_view key, KeyModifiers mods);

}  // namespace host
