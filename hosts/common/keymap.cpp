#include "hosts/common/keymap.h"

#ifndef __EMSCRIPTEN__
#include <SDL_keycode.h>
#define SDL_KEY(name) SDLK_##name
#else
#define SDL_KEY(name) 0   // the web build has no SDL; its host reads the browser's names
#endif

namespace host {

using pc98::HostKey;

// The browser names both Enter keys "Enter"; the keypad's row then maps as Return's does.
const KeyMapEntry KEY_MAP[] = {
    {SDL_KEY(ESCAPE), "Escape", false, HostKey::esc, "Esc", "ESC"},
    {SDL_KEY(RETURN), "Enter", false, HostKey::return_, "Return", "RETURN"},
    {SDL_KEY(KP_ENTER), "Enter", false, HostKey::return_, "Enter (keypad)", "RETURN"},
    {SDL_KEY(BACKSPACE), "Backspace", false, HostKey::backspace, "Backspace", "BS"},
    {SDL_KEY(TAB), "Tab", false, HostKey::tab, "Tab", "TAB"},
    {SDL_KEY(INSERT), "Insert", false, HostKey::ins, "Insert", "INS"},
    {SDL_KEY(DELETE), "Delete", false, HostKey::del, "Delete", "DEL"},
    {SDL_KEY(UP), "ArrowUp", false, HostKey::up, "Up", "\xE2\x86\x91"},
    {SDL_KEY(DOWN), "ArrowDown", false, HostKey::down, "Down", "\xE2\x86\x93"},
    {SDL_KEY(LEFT), "ArrowLeft", false, HostKey::left, "Left", "\xE2\x86\x90"},
    {SDL_KEY(RIGHT), "ArrowRight", false, HostKey::right, "Right", "\xE2\x86\x92"},
    {SDL_KEY(HOME), "Home", false, HostKey::home_clr, "Home", "HOME CLR"},
    {SDL_KEY(HOME), "Home", true, HostKey::shift_home_clr, "Shift+Home", "SHIFT+HOME CLR"},
    {SDL_KEY(END), "End", false, HostKey::help, "End", "HELP"},
    {SDL_KEY(PAGEUP), "PageUp", false, HostKey::roll_down, "Page Up", "ROLL DOWN"},
    {SDL_KEY(PAGEDOWN), "PageDown", false, HostKey::roll_up, "Page Down", "ROLL UP"},
    {SDL_KEY(F1), "F1", false, HostKey::f1, "F1", "F1"},
    {SDL_KEY(F2), "F2", false, HostKey::f2, "F2", "F2"},
    {SDL_KEY(F3), "F3", false, HostKey::f3, "F3", "F3"},
    {SDL_KEY(F4), "F4", false, HostKey::f4, "F4", "F4"},
    {SDL_KEY(F5), "F5", false, HostKey::f5, "F5", "F5"},
    {SDL_KEY(F6), "F6", false, HostKey::f6, "F6", "F6"},
    {SDL_KEY(F7), "F7", false, HostKey::f7, "F7", "F7"},
    {SDL_KEY(F8), "F8", false, HostKey::f8, "F8", "F8"},
    {SDL_KEY(F9), "F9", false, HostKey::f9, "F9", "F9"},
    {SDL_KEY(F10), "F10", false, HostKey::f10, "F10", "F10"},
    {SDL_KEY(F1), "F1", true, HostKey::shift_f1, "Shift+F1", "SHIFT+F1"},
    {SDL_KEY(F2), "F2", true, HostKey::shift_f2, "Shift+F2", "SHIFT+F2"},
    {SDL_KEY(F3), "F3", true, HostKey::shift_f3, "Shift+F3", "SHIFT+F3"},
    {SDL_KEY(F4), "F4", true, HostKey::shift_f4, "Shift+F4", "SHIFT+F4"},
    {SDL_KEY(F5), "F5", true, HostKey::shift_f5, "Shift+F5", "SHIFT+F5"},
    {SDL_KEY(F6), "F6", true, HostKey::shift_f6, "Shift+F6", "SHIFT+F6"},
    {SDL_KEY(F7), "F7", true, HostKey::shift_f7, "Shift+F7", "SHIFT+F7"},
    {SDL_KEY(F8), "F8", true, HostKey::shift_f8, "Shift+F8", "SHIFT+F8"},
    {SDL_KEY(F9), "F9", true, HostKey::shift_f9, "Shift+F9", "SHIFT+F9"},
    {SDL_KEY(F10), "F10", true, HostKey::shift_f10, "Shift+F10", "SHIFT+F10"},
};
const size_t KEY_MAP_SIZE = sizeof(KEY_MAP) / sizeof(KEY_MAP[0]);

namespace {

// The rules both hosts share, for a key that `is_key` tells apart in the table's rows;
// `letter` is the key's letter 'A'..'Z' when it is a letter key (else 0); `fullscreen`:
// the key toggles full screen (F11, or Return with Alt) unless Ctrl or Shift is held.
template <class IsKey>
KeyAction action_of(IsKey is_key, char letter, bool f12, bool fullscreen, KeyModifiers m) {
    KeyAction a;
    if (f12 && !m.ctrl && !m.alt && !m.shift) {
        a.kind = KeyAction::screenshot;
        return a;
    }
    if (fullscreen && !m.ctrl && !m.shift) {
        a.kind = KeyAction::fullscreen;
        return a;
    }
    if (m.ctrl && !m.alt && letter) {
        a.kind = KeyAction::ctrl;
        a.letter = letter;
        return a;
    }
    if (m.ctrl || m.alt) return a;
    // A key with its own shifted meaning takes it; any other key ignores Shift.
    const KeyMapEntry* plain = nullptr;
    for (size_t i = 0; i < KEY_MAP_SIZE; ++i) {
        const KeyMapEntry& e = KEY_MAP[i];
        if (!is_key(e)) continue;
        if (e.shift == m.shift) {
            plain = &e;
            break;
        }
        if (!e.shift) plain = &e;
    }
    if (plain) {
        a.kind = KeyAction::key;
        a.host_key = plain->key;
    }
    return a;
}

}  // namespace

#ifndef __EMSCRIPTEN__
KeyAction map_key(int32_t sym, uint16_t mod) {
    const KeyModifiers m{(mod & KMOD_SHIFT) != 0, (mod & KMOD_CTRL) != 0, (mod & (KMOD_ALT | KMOD_GUI)) != 0};
    const char letter = sym >= SDLK_a && sym <= SDLK_z ? static_cast<char>('A' + (sym - SDLK_a)) : 0;
    const bool enter = sym == SDLK_RETURN || sym == SDLK_KP_ENTER;
    const bool fullscreen = (sym == SDLK_F11 && !m.alt) || (enter && (mod & KMOD_ALT) != 0);
    return action_of([sym](const KeyMapEntry& e) { return e.sym == sym; }, letter, sym == SDLK_F12, fullscreen, m);
}
#endif

KeyAction map_dom_key(std::string_view key, KeyModifiers mods) {
    // With Ctrl held the browser names a letter key by its letter, upper case with Shift.
    char letter = 0;
    if (key.size() == 1 && key[0] >= 'a' && key[0] <= 'z') letter = static_cast<char>(key[0] - 'a' + 'A');
    if (key.size() == 1 && key[0] >= 'A' && key[0] <= 'Z') letter = key[0];
    return action_of([key](const KeyMapEntry& e) { return key == e.dom_key; }, letter, key == "F12", false, mods);
}

}  // namespace host
