#include "hosts/common/keymap.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace {

using host::KeyAction;
using host::KEY_MAP;
using host::KEY_MAP_SIZE;
using host::KeyModifiers;
using host::map_dom_key;
using host::map_key;
using pc98::HostKey;

TEST(KeyMap, HostKeysToPc98Keys) {
    struct Case {
        SDL_Keycode sym;
        uint16_t mod;
        HostKey key;
    };
    const Case cases[] = {
        {SDLK_ESCAPE, 0, HostKey::esc},
        {SDLK_RETURN, 0, HostKey::return_},
        {SDLK_KP_ENTER, 0, HostKey::return_},
        {SDLK_BACKSPACE, 0, HostKey::backspace},
        {SDLK_TAB, 0, HostKey::tab},
        {SDLK_INSERT, 0, HostKey::ins},
        {SDLK_DELETE, 0, HostKey::del},
        {SDLK_UP, 0, HostKey::up},
        {SDLK_DOWN, 0, HostKey::down},
        {SDLK_LEFT, 0, HostKey::left},
        {SDLK_RIGHT, 0, HostKey::right},
        {SDLK_HOME, 0, HostKey::home_clr},
        {SDLK_HOME, KMOD_LSHIFT, HostKey::shift_home_clr},
        {SDLK_END, 0, HostKey::help},
        {SDLK_PAGEUP, 0, HostKey::roll_down},
        {SDLK_PAGEDOWN, 0, HostKey::roll_up},
        {SDLK_F1, 0, HostKey::f1},
        {SDLK_F10, 0, HostKey::f10},
        {SDLK_F1, KMOD_RSHIFT, HostKey::shift_f1},
        {SDLK_F10, KMOD_LSHIFT, HostKey::shift_f10},
        // Keys without a shifted meaning ignore Shift (and Num Lock, Caps Lock).
        {SDLK_RETURN, KMOD_LSHIFT, HostKey::return_},
        {SDLK_UP, KMOD_SHIFT | KMOD_NUM, HostKey::up},
        {SDLK_ESCAPE, KMOD_CAPS, HostKey::esc},
    };
    for (const auto& c : cases) {
        KeyAction a = map_key(c.sym, c.mod);
        ASSERT_EQ(a.kind, KeyAction::key) << SDL_GetKeyName(c.sym);
        EXPECT_EQ(a.host_key, c.key) << SDL_GetKeyName(c.sym);
    }
}

TEST(KeyMap, ControlLettersScreenshotFullScreenAndIgnoredKeys) {
    KeyAction a = map_key(SDLK_c, KMOD_LCTRL);
    EXPECT_EQ(a.kind, KeyAction::ctrl);
    EXPECT_EQ(a.letter, 'C');
    EXPECT_EQ(map_key(SDLK_z, KMOD_RCTRL | KMOD_SHIFT).letter, 'Z');
    EXPECT_EQ(map_key(SDLK_F12, 0).kind, KeyAction::screenshot);
    // Characters come from text input, never from key events.
    for (SDL_Keycode sym : {SDLK_a, SDLK_SPACE, SDLK_1})
        EXPECT_EQ(map_key(sym, 0).kind, KeyAction::none) << SDL_GetKeyName(sym);
    // F11 and Alt+Return toggle full screen; with other modifiers they are nothing.
    const std::pair<SDL_Keycode, uint16_t> toggles[] = {
        {SDLK_F11, 0}, {SDLK_RETURN, KMOD_LALT}, {SDLK_RETURN, KMOD_RALT}, {SDLK_KP_ENTER, KMOD_LALT}};
    for (const auto& [sym, mod] : toggles) EXPECT_EQ(map_key(sym, mod).kind, KeyAction::fullscreen) << SDL_GetKeyName(sym);
    EXPECT_EQ(map_key(SDLK_F11, KMOD_LCTRL).kind, KeyAction::none);
    EXPECT_EQ(map_key(SDLK_RETURN, KMOD_LALT | KMOD_LCTRL).kind, KeyAction::none);
    EXPECT_EQ(map_key(SDLK_RETURN, KMOD_LALT | KMOD_LSHIFT).kind, KeyAction::none);
    EXPECT_EQ(map_key(SDLK_F1, KMOD_LCTRL).kind, KeyAction::none);
}

// The web page reads the same rows by the browser's key names: every row acts there as it
// does in the window, with and without Shift.
TEST(KeyMap, BrowserKeysActAsTheWindowsKeys) {
    for (size_t i = 0; i < KEY_MAP_SIZE; ++i)
        for (bool shift : {false, true}) {
            const KeyAction window = map_key(KEY_MAP[i].sym, shift ? KMOD_LSHIFT : 0);
            const KeyAction page = map_dom_key(KEY_MAP[i].dom_key, KeyModifiers{shift, false, false});
            EXPECT_EQ(page.kind, window.kind) << KEY_MAP[i].dom_key << " shift " << shift;
            EXPECT_EQ(page.host_key, window.host_key) << KEY_MAP[i].dom_key << " shift " << shift;
        }
}

TEST(KeyMap, BrowserControlLettersScreenshotAndIgnoredKeys) {
    struct Case {
        const char* key;
        KeyModifiers mods;
        KeyAction::Kind kind;
        char letter;
    };
    const Case cases[] = {
        {"c", {false, true, false}, KeyAction::ctrl, 'C'},
        {"Z", {true, true, false}, KeyAction::ctrl, 'Z'},   // Ctrl+Shift+Z
        {"F12", {}, KeyAction::screenshot, 0},
        {"F12", {true, false, false}, KeyAction::none, 0},
        // Characters come from text input; keys the table does not name do nothing.
        {"a", {}, KeyAction::none, 0},
        {" ", {}, KeyAction::none, 0},
        {"1", {}, KeyAction::none, 0},
        {"F11", {}, KeyAction::none, 0},
        {"Process", {}, KeyAction::none, 0},      // a key an input method takes
        {"Unidentified", {}, KeyAction::none, 0},
        {"", {}, KeyAction::none, 0},
        {"Enter", {false, false, true}, KeyAction::none, 0},
        {"F1", {false, true, false}, KeyAction::none, 0},
        {"c", {false, true, true}, KeyAction::none, 0},   // Ctrl+Alt: AltGr on some layouts
    };
    for (const Case& c : cases) {
        const KeyAction a = map_dom_key(c.key, c.mods);
        EXPECT_EQ(a.kind, c.kind) << '"' << c.key << '"';
        if (c.kind == KeyAction::ctrl) {
            EXPECT_EQ(a.letter, c.letter) << c.key;
        }
    }
}

}  // namespace
