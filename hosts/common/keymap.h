// How the interactive hosts read the host keyboard: editing and function keys become
// PC-98 keys (sent through the console's current key strings), Ctrl+letter a control
// byte, F12 a screenshot, F11 and Alt+Return full screen on or off (the window host;
// the browser has its own). Characters, Space included, come from the host's text input
// instead, so that an input method's text arrives whole. The table speaks in the host
// keys' own names (KeyName): each host names its keys so (the window host from SDL's key
// codes, hosts/window/sdl_keys.h; the web page from the browser's key names, here), and
// the table is also what the manual (docs/manual.md) lists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "pc98/console.h"

namespace host {

// A key of the host keyboard, by what it is called on the key, whatever the host calls
// it. The letters run a..z in order; `other` is any key the map does not read.
enum class KeyName : uint8_t {
    other,
    esc, return_, keypad_enter, backspace, tab, insert, delete_,
    up, down, left, right, home, end, page_up, page_down,
    f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
    a, b, c, d, e, f, g, h, i, j, k, l, m, n, o, p, q, r, s, t, u, v, w, x, y, z,
    // The Japanese keyboard's conversion keys, which the PC-98 has as XFER, NFER and
    // KANA: named, and sending nothing, as on a PC-98 whose console has no input front
    // end (XFER and NFER reach only one; KANA is a lock whose characters come as text).
    convert, nonconvert, kana,
};

struct KeyMapEntry {
    KeyName host_key;
    bool shift;              // true: only with Shift held; false: only without
    pc98::HostKey key;
    const char* host_name;   // the host key as the manual names it
    const char* pc98_name;   // the PC-98 key it stands for
};

extern const KeyMapEntry KEY_MAP[];
extern const size_t KEY_MAP_SIZE;

struct KeyAction {
    enum Kind : uint8_t { none, key, ctrl, screenshot, fullscreen } kind = none;
    pc98::HostKey host_key = pc98::HostKey::esc;   // kind key
    char letter = 0;                               // kind ctrl: 'A'..'Z'
};

struct KeyModifiers {
    bool shift = false, ctrl = false, alt = false;
    bool meta = false;   // the system key (Windows, Command): held, a key acts as with Alt
};

// The action of a key pressed in the window host: F11 and Alt+Return (Alt itself, not
// the system key) are full screen there.
KeyAction map_key(KeyName key, KeyModifiers mods);

// The host key that a browser's KeyboardEvent.key `name` names (both Enter keys are
// "Enter", which reads as Return); `other` for any name the map does not read.
KeyName browser_key(std::string_view name);
// The action of a browser keydown with KeyboardEvent.key `name`: as map_key, but the
// browser keeps its own full-screen keys.
KeyAction map_dom_key(std::string_view name, KeyModifiers mods);

}  // namespace host
