#include "hosts/window/sdl_keys.h"

#include <SDL_keycode.h>

namespace host {

namespace {

struct SdlName {
    SDL_Keycode sym;
    Key key;
};
const SdlName SDL_NAMES[] = {
    {SDLK_ESCAPE, Key::esc}, {SDLK_RETURN, Key::return_}, {SDLK_KP_ENTER, Key::keypad_enter},
    {SDLK_BACKSPACE, Key::backspace}, {SDLK_TAB, Key::tab}, {SDLK_INSERT, Key::insert},
    {SDLK_DELETE, Key::delete_}, {SDLK_UP, Key::up}, {SDLK_DOWN, Key::down}, {SDLK_LEFT, Key::left},
    {SDLK_RIGHT, Key::right}, {SDLK_HOME, Key::home}, {SDLK_END, Key::end},
    {SDLK_PAGEUP, Key::page_up}, {SDLK_PAGEDOWN, Key::page_down}, {SDLK_F1, Key::f1},
    {SDLK_F2, Key::f2}, {SDLK_F3, Key::f3}, {SDLK_F4, Key::f4}, {SDLK_F5, Key::f5},
    {SDLK_F6, Key::f6}, {SDLK_F7, Key::f7}, {SDLK_F8, Key::f8}, {SDLK_F9, Key::f9},
    {SDLK_F10, Key::f10}, {SDLK_F11, Key::f11}, {SDLK_F12, Key::f12},
};

}  // namespace

Key sdl_key(int32_t sym) {
    // SDL names a letter key by its lower-case letter, whatever Shift does.
    if (sym >= SDLK_a && sym <= SDLK_z) return static_cast<Key>(static_cast<int>(Key::a) + (sym - SDLK_a));
    for (const SdlName& n : SDL_NAMES)
        if (n.sym == sym) return n.key;
    return Key::other;
}

KeyModifiers sdl_modifiers(uint16_t mod) {
    return KeyModifiers{(mod & KMOD_SHIFT) != 0, (mod & KMOD_CTRL) != 0, (mod & KMOD_ALT) != 0,
                        (mod & KMOD_GUI) != 0};
}

}  // namespace host
