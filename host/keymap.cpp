/*
 * Turns an SDL key-down and its modifiers into one action for the window host. map_key tries the
 * screenshot key first, then Ctrl with a letter, and last searches KEY_MAP, whose rows also carry
 * the key names for display. What matches nothing comes back as kind none.
 */
#include "host/keymap.h"

namespace host {

using pc98::HostKey;

// A key may have a plain row and a shifted one, as Home and F1 to F10 do. Page Up is ROLL DOWN and
// Page Down is ROLL UP because the PC-98 names the way the text moves, not the view.
const KeyMapEntry KEY_MAP[] = {
    {SDLK_ESCAPE, false, HostKey::esc, "Esc", "ESC"},
    {SDLK_RETURN, false, HostKey::return_, "Return", "RETURN"},
    {SDLK_KP_ENTER, false, HostKey::return_, "Enter (keypad)", "RETURN"},
    {SDLK_BACKSPACE, false, HostKey::backspace, "Backspace", "BS"},
    {SDLK_TAB, false, HostKey::tab, "Tab", "TAB"},
    {SDLK_INSERT, false, HostKey::ins, "Insert", "INS"},
    {SDLK_DELETE, false, HostKey::del, "Delete", "DEL"},
    {SDLK_UP, false, HostKey::up, "Up", "\xE2\x86\x91"},
    {SDLK_DOWN, false, HostKey::down, "Down", "\xE2\x86\x93"},
    {SDLK_LEFT, false, HostKey::left, "Left", "\xE2\x86\x90"},
    {SDLK_RIGHT, false, HostKey::right, "Right", "\xE2\x86\x92"},
    {SDLK_HOME, false, HostKey::home_clr, "Home", "HOME CLR"},
    {SDLK_HOME, true, HostKey::shift_home_clr, "Shift+Home", "SHIFT+HOME CLR"},
    {SDLK_END, false, HostKey::help, "End", "HELP"},
    {SDLK_PAGEUP, false, HostKey::roll_down, "Page Up", "ROLL DOWN"},
    {SDLK_PAGEDOWN, false, HostKey::roll_up, "Page Down", "ROLL UP"},
    {SDLK_F1, false, HostKey::f1, "F1", "F1"},
    {SDLK_F2, false, HostKey::f2, "F2", "F2"},
    {SDLK_F3, false, HostKey::f3, "F3", "F3"},
    {SDLK_F4, false, HostKey::f4, "F4", "F4"},
    {SDLK_F5, false, HostKey::f5, "F5", "F5"},
    {SDLK_F6, false, HostKey::f6, "F6", "F6"},
    {SDLK_F7, false, HostKey::f7, "F7", "F7"},
    {SDLK_F8, false, HostKey::f8, "F8", "F8"},
    {SDLK_F9, false, HostKey::f9, "F9", "F9"},
    {SDLK_F10, false, HostKey::f10, "F10", "F10"},
    {SDLK_F1, true, HostKey::shift_f1, "Shift+F1", "SHIFT+F1"},
    {SDLK_F2, true, HostKey::shift_f2, "Shift+F2", "SHIFT+F2"},
    {SDLK_F3, true, HostKey::shift_f3, "Shift+F3", "SHIFT+F3"},
    {SDLK_F4, true, HostKey::shift_f4, "Shift+F4", "SHIFT+F4"},
    {SDLK_F5, true, HostKey::shift_f5, "Shift+F5", "SHIFT+F5"},
    {SDLK_F6, true, HostKey::shift_f6, "Shift+F6", "SHIFT+F6"},
    {SDLK_F7, true, HostKey::shift_f7, "Shift+F7", "SHIFT+F7"},
    {SDLK_F8, true, HostKey::shift_f8, "Shift+F8", "SHIFT+F8"},
    {SDLK_F9, true, HostKey::shift_f9, "Shift+F9", "SHIFT+F9"},
    {SDLK_F10, true, HostKey::shift_f10, "Shift+F10", "SHIFT+F10"},
};
// Worked out here because the header declares the array without its length, so sizeof cannot be
// used elsewhere.
const size_t KEY_MAP_SIZE = sizeof(KEY_MAP) / sizeof(KEY_MAP[0]);

KeyAction map_key(SDL_Keycode sym, uint16_t mod) {
    KeyAction a;
    bool shift = (mod & KMOD_SHIFT) != 0;
    bool ctrl = (mod & KMOD_CTRL) != 0;
    // The GUI key counts as Alt, so that combinations with either are left alone.
    bool alt = (mod & (KMOD_ALT | KMOD_GUI)) != 0;
    // Only a bare F12 counts; Shift+F12 goes on to the table, finds no row and gives none.
    if (sym == SDLK_F12 && !ctrl && !alt && !shift) {
        a.kind = KeyAction::screenshot;
        return a;
    }
    // SDL's letter codes run without gaps, so the distance from SDLK_a gives the letter: s is 18
    // on, hence S. Shift is not looked at, so Ctrl+Shift+S gives the same.
    if (ctrl && !alt && sym >= SDLK_a && sym <= SDLK_z) {
        a.kind = KeyAction::ctrl;
        a.letter = static_cast<char>('A' + (sym - SDLK_a));
        return a;
    }
    if (ctrl || alt) return a;
    // A key with its own shifted meaning takes it; any other key ignores Shift.
    const KeyMapEntry* plain = nullptr;
    for (size_t i = 0; i < KEY_MAP_SIZE; ++i) {
        const KeyMapEntry& e = KEY_MAP[i];
        if (e.sym != sym) continue;
        // A row with the same Shift state is final. Otherwise the unshifted row is held as a
        // fallback: Shift+Tab ends as TAB, while Shift+Home first holds HOME CLR and then finds
        // its own row.
        if (e.shift == shift) {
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

}  // namespace host
