#include "hosts/win32/win32_keys.h"

#include <windows.h>

namespace host {

namespace {

struct VirtualName {
    uint32_t vk;
    KeyName key;
};
const VirtualName VIRTUAL_NAMES[] = {
    {VK_ESCAPE, KeyName::esc}, {VK_BACK, KeyName::backspace}, {VK_TAB, KeyName::tab},
    {VK_INSERT, KeyName::insert}, {VK_DELETE, KeyName::delete_}, {VK_UP, KeyName::up}, {VK_DOWN, KeyName::down},
    {VK_LEFT, KeyName::left}, {VK_RIGHT, KeyName::right}, {VK_HOME, KeyName::home}, {VK_END, KeyName::end},
    {VK_PRIOR, KeyName::page_up}, {VK_NEXT, KeyName::page_down}, {VK_F1, KeyName::f1}, {VK_F2, KeyName::f2},
    {VK_F3, KeyName::f3}, {VK_F4, KeyName::f4}, {VK_F5, KeyName::f5}, {VK_F6, KeyName::f6}, {VK_F7, KeyName::f7},
    {VK_F8, KeyName::f8}, {VK_F9, KeyName::f9}, {VK_F10, KeyName::f10}, {VK_F11, KeyName::f11},
    {VK_F12, KeyName::f12}, {VK_CONVERT, KeyName::convert}, {VK_NONCONVERT, KeyName::nonconvert},
    {VK_KANA, KeyName::kana},
};

bool held(int vk) { return ::GetKeyState(vk) < 0; }

}  // namespace

KeyName win32_key(uint32_t virtual_key, bool extended) {
    // The main Return and the keypad's Enter are one virtual key; Enter is the extended one.
    if (virtual_key == VK_RETURN) return extended ? KeyName::keypad_enter : KeyName::return_;
    // A letter key is its upper-case letter, whatever Shift or Caps Lock do.
    if (virtual_key >= 'A' && virtual_key <= 'Z')
        return static_cast<KeyName>(static_cast<int>(KeyName::a) + static_cast<int>(virtual_key - 'A'));
    for (const VirtualName& n : VIRTUAL_NAMES)
        if (n.vk == virtual_key) return n.key;
    return KeyName::other;
}

KeyModifiers win32_modifiers() {
    return KeyModifiers{held(VK_SHIFT), held(VK_CONTROL), held(VK_MENU), held(VK_LWIN) || held(VK_RWIN)};
}

}  // namespace host
