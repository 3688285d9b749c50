#include "hosts/window/sdl_keys.h"

#include <SDL_keycode.h>

namespace host {

namespace {

struct SdlName {
    SDL_Keycode sym;
    KeyName key;
};
const SdlName SDL_NAMES[] = {
    {SDLK_ESCAPE, KeyName::esc}, {SDLK_RETURN, KeyName::return_}, {SDLK_KP_ENTER, KeyName::keypad_enter},
    {SDLK_BACKSPACE, KeyName::backspace}, {SDLK_TAB, KeyName::tab}, {SDLK_INSERT, KeyName::insert},
    {SDLK_DELETE, KeyName::delete_}, {SDLK_UP, KeyName::up}, {SDLK_DOWN, KeyName::down}, {SDLK_LEFT, KeyName::left},
    {SDLK_RIGHT, KeyName::right}, {SDLK_HOME, KeyName::home}, {SDLK_END, KeyName::end},
    {SDLK_PAGEUP, KeyName::page_up}, {SDLK_PAGEDOWN, KeyName::page_down}, {SDLK_F1, KeyName::f1},
    {SDLK_F2, KeyName::f2}, {SDLK_F3, KeyName::f3}, {SDLK_F4, KeyName::f4}, {SDLK_F5, KeyName::f5},
    {SDLK_F6, KeyName::f6}, {SDLK_F7, KeyName::f7}, {SDLK_F8, KeyName::f8}, {SDLK_F9, KeyName::f9},
    {SDLK_F10, KeyName::f10}, {SDLK_F11, KeyName::f11}, {SDLK_F12, KeyName::f12},
};

}  // namespace

KeyName sdl_key(int32_t sym) {
    // SDL names a letter key by its lower-case letter, whatever Shift does.
    if (sym >= SDLK_a && sym <= SDLK_z) return static_cast<KeyName>(static_cast<int>(KeyName::a) + (sym - SDLK_a));
    for (const SdlName& n : SDL_NAMES)
        if (n.sym == sym) return n.key;
    return KeyName::other;
}

KeyModifiers sdl_modifiers(uint16_t mod) {
    return KeyModifiers{(mod & KMOD_SHIFT) != 0, (mod & KMOD_CTRL) != 0, (mod & KMOD_ALT) != 0,
                        (mod & KMOD_GUI) != 0};
}

}  // namespace host
