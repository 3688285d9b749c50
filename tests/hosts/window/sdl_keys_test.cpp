#include "hosts/window/sdl_keys.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace {

using host::Key;
using host::KEY_MAP;
using host::KEY_MAP_SIZE;
using host::sdl_key;
using host::sdl_modifiers;

// Every key the table reads has its SDL code, by SDL's own name for it.
TEST(SdlKeys, EveryTableKeyByItsSdlName) {
    const std::pair<const char*, Key> names[] = {
        {"Escape", Key::esc}, {"Return", Key::return_}, {"Keypad Enter", Key::keypad_enter},
        {"Backspace", Key::backspace}, {"Tab", Key::tab}, {"Insert", Key::insert}, {"Delete", Key::delete_},
        {"Up", Key::up}, {"Down", Key::down}, {"Left", Key::left}, {"Right", Key::right},
        {"Home", Key::home}, {"End", Key::end}, {"PageUp", Key::page_up}, {"PageDown", Key::page_down},
        {"F1", Key::f1}, {"F2", Key::f2}, {"F3", Key::f3}, {"F4", Key::f4}, {"F5", Key::f5},
        {"F6", Key::f6}, {"F7", Key::f7}, {"F8", Key::f8}, {"F9", Key::f9}, {"F10", Key::f10},
        {"F11", Key::f11}, {"F12", Key::f12}, {"A", Key::a}, {"C", Key::c}, {"Z", Key::z},
        {"Space", Key::other}, {"1", Key::other}, {"F13", Key::other}, {"Keypad 8", Key::other},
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
