#include "hosts/common/keymap.h"

namespace host {

using pc98::HostKey;

const KeyMapEntry KEY_MAP[] = {
    {KeyName::esc, false, HostKey::esc, "Esc", "ESC"},
    {KeyName::return_, false, HostKey::return_, "Return", "RETURN"},
    {KeyName::keypad_enter, false, HostKey::return_, "Enter (keypad)", "RETURN"},
    {KeyName::backspace, false, HostKey::backspace, "Backspace", "BS"},
    {KeyName::tab, false, HostKey::tab, "Tab", "TAB"},
    {KeyName::insert, false, HostKey::ins, "Insert", "INS"},
    {KeyName::delete_, false, HostKey::del, "Delete", "DEL"},
    {KeyName::up, false, HostKey::up, "Up", "\xE2\x86\x91"},
    {KeyName::down, false, HostKey::down, "Down", "\xE2\x86\x93"},
    {KeyName::left, false, HostKey::left, "Left", "\xE2\x86\x90"},
    {KeyName::right, false, HostKey::right, "Right", "\xE2\x86\x92"},
    {KeyName::home, false, HostKey::home_clr, "Home", "HOME CLR"},
    {KeyName::home, true, HostKey::shift_home_clr, "Shift+Home", "SHIFT+HOME CLR"},
    {KeyName::end, false, HostKey::help, "End", "HELP"},
    {KeyName::page_up, false, HostKey::roll_down, "Page Up", "ROLL DOWN"},
    {KeyName::page_down, false, HostKey::roll_up, "Page Down", "ROLL UP"},
    {KeyName::f1, false, HostKey::f1, "F1", "F1"},
    {KeyName::f2, false, HostKey::f2, "F2", "F2"},
    {KeyName::f3, false, HostKey::f3, "F3", "F3"},
    {KeyName::f4, false, HostKey::f4, "F4", "F4"},
    {KeyName::f5, false, HostKey::f5, "F5", "F5"},
    {KeyName::f6, false, HostKey::f6, "F6", "F6"},
    {KeyName::f7, false, HostKey::f7, "F7", "F7"},
    {KeyName::f8, false, HostKey::f8, "F8", "F8"},
    {KeyName::f9, false, HostKey::f9, "F9", "F9"},
    {KeyName::f10, false, HostKey::f10, "F10", "F10"},
    {KeyName::f1, true, HostKey::shift_f1, "Shift+F1", "SHIFT+F1"},
    {KeyName::f2, true, HostKey::shift_f2, "Shift+F2", "SHIFT+F2"},
    {KeyName::f3, true, HostKey::shift_f3, "Shift+F3", "SHIFT+F3"},
    {KeyName::f4, true, HostKey::shift_f4, "Shift+F4", "SHIFT+F4"},
    {KeyName::f5, true, HostKey::shift_f5, "Shift+F5", "SHIFT+F5"},
    {KeyName::f6, true, HostKey::shift_f6, "Shift+F6", "SHIFT+F6"},
    {KeyName::f7, true, HostKey::shift_f7, "Shift+F7", "SHIFT+F7"},
    {KeyName::f8, true, HostKey::shift_f8, "Shift+F8", "SHIFT+F8"},
    {KeyName::f9, true, HostKey::shift_f9, "Shift+F9", "SHIFT+F9"},
    {KeyName::f10, true, HostKey::shift_f10, "Shift+F10", "SHIFT+F10"},
};
const size_t KEY_MAP_SIZE = sizeof(KEY_MAP) / sizeof(KEY_MAP[0]);

namespace {

// The rules both hosts share; `full_screen_keys`: F11 and Alt+Return toggle full screen
// (the window host's), unless Ctrl or Shift is held.
KeyAction action_of(KeyName key, KeyModifiers m, bool full_screen_keys) {
    KeyAction a;
    const bool alt = m.alt || m.meta;
    if (key == KeyName::f12 && !m.ctrl && !alt && !m.shift) {
        a.kind = KeyAction::screenshot;
        return a;
    }
    const bool enter = key == KeyName::return_ || key == KeyName::keypad_enter;
    const bool fullscreen = (key == KeyName::f11 && !alt) || (enter && m.alt);
    if (full_screen_keys && fullscreen && !m.ctrl && !m.shift) {
        a.kind = KeyAction::fullscreen;
        return a;
    }
    if (m.ctrl && !alt && key >= KeyName::a && key <= KeyName::z) {
        a.kind = KeyAction::ctrl;
        a.letter = static_cast<char>('A' + (static_cast<int>(key) - static_cast<int>(KeyName::a)));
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
    KeyName key;
};
const BrowserName BROWSER_NAMES[] = {
    {"Escape", KeyName::esc}, {"Enter", KeyName::return_}, {"Backspace", KeyName::backspace}, {"Tab", KeyName::tab},
    {"Insert", KeyName::insert}, {"Delete", KeyName::delete_}, {"ArrowUp", KeyName::up}, {"ArrowDown", KeyName::down},
    {"ArrowLeft", KeyName::left}, {"ArrowRight", KeyName::right}, {"Home", KeyName::home}, {"End", KeyName::end},
    {"PageUp", KeyName::page_up}, {"PageDown", KeyName::page_down}, {"F1", KeyName::f1}, {"F2", KeyName::f2},
    {"F3", KeyName::f3}, {"F4", KeyName::f4}, {"F5", KeyName::f5}, {"F6", KeyName::f6}, {"F7", KeyName::f7},
    {"F8", KeyName::f8}, {"F9", KeyName::f9}, {"F10", KeyName::f10}, {"F11", KeyName::f11}, {"F12", KeyName::f12},
};

}  // namespace

KeyAction map_key(KeyName key, KeyModifiers mods) { return action_of(key, mods, true); }

KeyName browser_key(std::string_view name) {
    // A letter key is named by its letter, upper case with Shift (or Caps Lock).
    if (name.size() == 1) {
        const char c = name[0];
        if (c >= 'a' && c <= 'z') return static_cast<KeyName>(static_cast<int>(KeyName::a) + (c - 'a'));
        if (c >= 'A' && c <= 'Z') return static_cast<KeyName>(static_cast<int>(KeyName::a) + (c - 'A'));
    }
    for (const BrowserName& b : BROWSER_NAMES)
        if (name == b.name) return b.key;
    return KeyName::other;
}

KeyAction map_dom_key(std::string_view name, KeyModifiers mods) { return action_of(browser_key(name), mods, false); }

}  // namespace host
