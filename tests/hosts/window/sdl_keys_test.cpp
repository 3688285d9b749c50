#include "hosts/window/sdl_keys.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace {

using host::KeyName;
using host::KEY_MAP;
using host::KEY_MAP_SIZE;
using host::sdl_key;
using host::sdl_modifiers;

// Every key the table reads has its SDL code, by SDL's own name for it.
TEST(SdlKeys, EveryTableKeyByItsSdlName) {
    const std::pair<const char*, KeyName> names[] = {
        {"Escape", KeyName::esc}, {"Return", KeyName::return_}, {"Keypad Enter", KeyName::keypad_enter},
        {"Backspace", KeyName::backspace}, {"Tab", KeyName::tab}, {"Insert", KeyName::insert}, {"Delete", KeyName::delete_},
        {"Up", KeyName::up}, {"Down", KeyName::down}, {"Left", KeyName::left}, {"Right", KeyName::right},
        {"Home", KeyName::home}, {"End", KeyName::end}, {"PageUp", KeyName::page_up}, {"PageDown", KeyName::page_down},
        {"F1", KeyName::f1}, {"F2", KeyName::f2}, {"F3", KeyName::f3}, {"F4", KeyName::f4}, {"F5", KeyName::f5},
        {"F6", KeyName::f6}, {"F7", KeyName::f7}, {"F8", KeyName::f8}, {"F9", KeyName::f9}, {"F10", KeyName::f10},
        {"F11", KeyName::f11}, {"F12", KeyName::f12}, {"A", KeyName::a}, {"C", KeyName::c}, {"Z", KeyName::z},
        {"Space", KeyName::other}, {"1", KeyName::other}, {"F13", KeyName::other}, {"Keypad 8", KeyName::other},
    };
    for (const auto& [name, key] : names) {
        const SDL_Keycode sym = SDL_GetKeyFromName(name);
        ASSERT_NE(sym, SDLK_UNKNOWN) << name;
        EXPECT_EQ(sdl_key(sym), key) << name;
    }
    for (size_t i = 0; i < KEY_MAP_SIZE; ++i) {
        bool named = false;
        for (const auto& [name, key] : names) named = named || key == KEY_MAP[i].host_key;
        EXPECT_TRUE(named) << KEY_MAP[i].host_name;
    }
}

TEST(SdlKeys, ModifiersEitherSideAndNoLocks) {
    struct Case {
        uint16_t mod;
        bool shift, ctrl, alt, meta;
    };
    const Case cases[] = {
        {KMOD_NONE, false, false, false, false},
        {KMOD_LSHIFT, true, false, false, false},
        {KMOD_RSHIFT, true, false, false, false},
        {KMOD_RCTRL | KMOD_SHIFT, true, true, false, false},
        {KMOD_LALT, false, false, true, false},
        {KMOD_RALT, false, false, true, false},
        {KMOD_LGUI, false, false, false, true},
        {KMOD_NUM | KMOD_CAPS, false, false, false, false},
        {KMOD_SHIFT | KMOD_NUM, true, false, false, false},
    };
    for (const Case& c : cases) {
        const host::KeyModifiers m = sdl_modifiers(c.mod);
        EXPECT_EQ(m.shift, c.shift) << c.mod;
        EXPECT_EQ(m.ctrl, c.ctrl) << c.mod;
        EXPECT_EQ(m.alt, c.alt) << c.mod;
        EXPECT_EQ(m.meta, c.meta) << c.mod;
    }
}

}  // namespace
