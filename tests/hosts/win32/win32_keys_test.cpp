#include "hosts/win32/win32_keys.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace {

using host::KeyAction;
using host::KeyModifiers;
using host::KeyName;
using pc98::HostKey;

// Virtual keys as the window gets them, and what the key map makes of each.
TEST(Win32Keys, VirtualKeysActAsTheKeyMapSays) {
    struct Case {
        UINT vk;
        bool extended;
        KeyModifiers mods;
        KeyAction::Kind kind;
        HostKey key;
        char letter;
    };
    const KeyModifiers none{}, shift{true, false, false, false}, ctrl{false, true, false, false},
        alt{false, false, true, false};
    const Case cases[] = {
        {VK_RETURN, false, none, KeyAction::key, HostKey::return_, 0},
        {VK_RETURN, true, none, KeyAction::key, HostKey::return_, 0},   // the keypad's Enter
        {VK_RETURN, false, alt, KeyAction::fullscreen, {}, 0},
        {VK_F11, false, none, KeyAction::fullscreen, {}, 0},
        {VK_F12, false, none, KeyAction::screenshot, {}, 0},
        {VK_F1, false, none, KeyAction::key, HostKey::f1, 0},
        {VK_F10, false, shift, KeyAction::key, HostKey::shift_f10, 0},
        {VK_HOME, true, shift, KeyAction::key, HostKey::shift_home_clr, 0},
        {VK_PRIOR, true, none, KeyAction::key, HostKey::roll_down, 0},
        // The keypad with Num Lock off: the editing keys without the extended flag.
        {VK_END, false, none, KeyAction::key, HostKey::help, 0},
        {VK_INSERT, false, none, KeyAction::key, HostKey::ins, 0},
        {VK_DELETE, false, none, KeyAction::key, HostKey::del, 0},
        {VK_UP, false, none, KeyAction::key, HostKey::up, 0},
        {VK_NEXT, false, none, KeyAction::key, HostKey::roll_up, 0},
        // With Num Lock on, its digits are characters (WM_CHAR), as Space and the letters.
        {VK_NUMPAD5, false, none, KeyAction::none, {}, 0},
        {VK_CLEAR, false, none, KeyAction::none, {}, 0},
        {'A', false, none, KeyAction::none, {}, 0},
        {VK_SPACE, false, none, KeyAction::none, {}, 0},
        {'A', false, ctrl, KeyAction::ctrl, {}, 'A'},
        {'Z', false, ctrl, KeyAction::ctrl, {}, 'Z'},
        {'Q', false, KeyModifiers{false, true, true, false}, KeyAction::none, {}, 0},   // AltGr
        // The conversion keys are named, and send nothing.
        {VK_CONVERT, false, none, KeyAction::none, {}, 0},
        {VK_NONCONVERT, false, none, KeyAction::none, {}, 0},
        {VK_KANA, false, none, KeyAction::none, {}, 0},
        {VK_PROCESSKEY, false, none, KeyAction::none, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "vk " << c.vk << (c.extended ? " extended" : ""));
        const KeyAction a = host::map_key(host::win32_key(c.vk, c.extended), c.mods);
        EXPECT_EQ(a.kind, c.kind);
        if (c.kind == KeyAction::key) EXPECT_EQ(a.host_key, c.key);
        if (c.kind == KeyAction::ctrl) EXPECT_EQ(a.letter, c.letter);
    }
}

TEST(Win32Keys, EnterAndTheConversionKeysHaveNamesOfTheirOwn) {
    EXPECT_EQ(host::win32_key(VK_RETURN, true), KeyName::keypad_enter);
    EXPECT_EQ(host::win32_key(VK_RETURN, false), KeyName::return_);
    EXPECT_EQ(host::win32_key(VK_CONVERT, false), KeyName::convert);
    EXPECT_EQ(host::win32_key(VK_NONCONVERT, false), KeyName::nonconvert);
    EXPECT_EQ(host::win32_key(VK_KANA, false), KeyName::kana);
    EXPECT_EQ(host::win32_key('M', false), KeyName::m);
}

}  // namespace
