#include "hosts/common/keymap.h"

namespace host {

using pc98::HostKey;

const KeyMapEntry KEY_MAP[] = {
    {Key::esc, false, HostKey::esc, "Esc", "ESC"},
    {Key::return_, false, HostKey::return_, "Return", "RETURN"},
    {Key::keypad_enter, false, HostKey::return_, "Enter (keypad)", "RETURN"},
    {Key::backspace, false, HostKey::backspace, "Backspace", "BS"},
    {Key::tab, false, HostKey::tab, "Tab", "TAB"},
    {Key::insert, false, HostKey::ins, "Insert", "INS"},
    {Key::delete_, false, HostKey::del, "Delete", "DEL"},
    {Key::up, false, HostKey::up, "Up", "\xE2\x86\x91"},
    {Key::down, false, HostKey::down, "Down", "\xE2\x86\x93"},
    {Key::left, false, HostKey::left, "Left", "\xE2\x86\x90"},
    {Key::right, false, HostKey::right, "Right", "\xE2\x86\x92"},
    {Key::home, false, HostKey::home_clr, "Home", "HOME CLR"},
    {Key::home, true, HostKey::shift_home_clr, "Shift+Home", "SHIFT+HOME CLR"},
    {Key::end, false, HostKey::help, "End", "HELP"},
    {Key::page_up, false, HostKey::roll_down, "Page Up", "ROLL DOWN"},
    {Key::page_down, false, HostKey::roll_up, "Page Down", "ROLL UP"},
    {Key::f1, false, HostKey::f1, "F1", "F1"},
    {Key::f2, false, HostKey::f2, "F2", "F2"},
    {Key::f3, false, HostKey::f3, "F3", "F3"},
    {Key::f4, false, HostKey::f4, "F4", "F4"},
    {Key::f5, false, HostKey::f5, "F5", "F5"},
    {Key::f6, false, HostKey::f6, "F6", "F6"},
    {Key::f7, false, HostKey::f7, "F7", "F7"},
    {Key::f8, false, HostKey::f8, "F8", "F8"},
    {Key::f9, false, HostKey::f9, "F9", "F9"},
    {Key::f10, false, HostKey::f10, "F10", "F10"},
    {Key::f1, true, HostKey::shift_f1, "Shift+F1", "SHIFT+F1"},
    {Key::f2, true, HostKey::shift_f2, "Shift+F2", "SHIFT+F2"},
    {Key::f3, true, HostKey::shift_f3, "Shift+F3", "SHIFT+F3"},
    {Key::f4, true, HostKey::shift_f4, "Shift+F4", "SHIFT+F4"},
    {Key::f5, true, HostKey::shift_f5, "Shift+F5", "SHIFT+F5"},
    {Key::f6, true, HostKey::shift_f6, "Shift+F6", "SHIFT+F6"},
    {Key::f7, true, HostKey::shift_f7, "Shift+F7", "SHIFT+F7"},
    {Key::f8, true, HostKey::shift_f8, "Shift+F8", "SHIFT+F8"},
    {Key::f9, true, HostKey::shift_f9, "Shift+F9", "SHIFT+F9"},
    {Key::f10, true, HostKey::shift_f10, "Shift+F10", "SHIFT+F10"},
};
const size_t KEY_MAP_SIZE = sizeof(KEY_MAP) / sizeof(KEY_MAP[0]);

namespace {

// The rules both hosts share; `full_screen_keys`: F11 and Alt+Return toggle full screen
// (the window host's), unless Ctrl or Shift is held.
KeyAction action_of(Key key, KeyModifiers m, bool full_screen_keys) {
    KeyAction a;
    const bool alt = m.alt || m.meta;
    if (key == Key::f12 && !m.ctrl && !alt && !m.shift) {
        a.kind = KeyAction::screenshot;
        return a;
    }
    const bool enter = key == Key::return_ || key == Key::keypad_enter;
    const bool fullscreen = (key == Key::f11 && !alt) || (enter && m.alt);
    if (full_screen_keys && fullscreen && !m.ctrl && !m.shift) {
        a.kind = KeyAction::fullscreen;
        return a;
    }
    if (m.ctrl && !alt && key >= Key::a && key <= Key::z) {
        a.kind = KeyAction::ctrl;
        a.letter = static_cast<char>('A' + (static_cast<int>(key) - static_cast<int>(Key::a)));
        return a;
    }
    if (m.ctrl || alt) return a;
    // A key with its own shifted meaning takes it; any other key ignores Shift.
    const KeyMapEntry* plain = nullptr;
    for (size_t i = 0; i < KEY_MAP_SIZE; ++i) {
        const KeyMapEntry& e = KEY_MAP[i];
        if (e.host_key != key) continue;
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

struct BrowserName {
    const char* name;
    Key key;
};
const BrowserName BROWSER_NAMES[] = {
    {"Escape", Key::esc}, {"Enter", Key::return_}, {"Backspace", Key::backspace}, {"Tab", Key::tab},
    {"Insert", Key::insert}, {"Delete", Key::delete_}, {"ArrowUp", Key::up}, {"ArrowDown", Key::down},
    {"ArrowLeft", Key::left}, {"ArrowRight", Key::right}, {"Home", Key::home}, {"End", Key::end},
    {"PageUp", Key::page_up}, {"PageDown", Key::page_down}, {"F1", Key::f1}, {"F2", Key::f2},
    {"F3", Key::f3}, {"F4", Key::f4}, {"F5", Key::f5}, {"F6", Key::f6}, {"F7", Key::f7},
    {"F8", Key::f8}, {"F9", Key::f9}, {"F10", Key::f10}, {"F11", Key::f11}, {"F12", Key::f12},
};

}  // namespace

KeyAction map_key(Key key, KeyModifiers mods) { return action_of(key, mods, true); }

Key browser_key(std::string_view name) {
    // A letter key is named by its letter, upper case with Shift (or Caps Lock).
    if (name.size() == 1) {
        const char c = name[0];
        if (c >= 'a' && c <= 'z') return static_cast<Key>(static_cast<int>(Key::a) + (c - 'a'));
        if (c >= 'A' && c <= 'Z') return static_cast<Key>(static_cast<int>(Key::a) + (c - 'A'));
    }
    for (const BrowserName& b : BROWSER_NAMES)
        if (name == b.name) return b.key;
    return Key::other;
}

KeyAction map_dom_key(std::string_view name, KeyModifiers mods) { return action_of(browser_key(name), mods, false); }

}  // namespace host
