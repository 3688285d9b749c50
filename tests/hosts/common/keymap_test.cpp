#include "hosts/common/keymap.h"

#include <gtest/gtest.h>

namespace {

using host::browser_key;
using host::Key;
using host::KeyAction;
using host::KeyModifiers;
using host::map_dom_key;
using host::map_key;
using pc98::HostKey;

const KeyModifiers NONE{};
const KeyModifiers SHIFT{true, false, false, false};
const KeyModifiers CTRL{false, true, false, false};
const KeyModifiers ALT{false, false, true, false};
const KeyModifiers META{false, false, false, true};

TEST(KeyMap, HostKeysToPc98Keys) {
    struct Case {
        Key key;
        KeyModifiers mods;
        HostKey pc98;
    };
    const Case cases[] = {
        {Key::esc, NONE, HostKey::esc},
        {Key::return_, NONE, HostKey::return_},
        {Key::keypad_enter, NONE, HostKey::return_},
        {Key::backspace, NONE, HostKey::backspace},
        {Key::tab, NONE, HostKey::tab},
        {Key::insert, NONE, HostKey::ins},
        {Key::delete_, NONE, HostKey::del},
        {Key::up, NONE, HostKey::up},
        {Key::down, NONE, HostKey::down},
        {Key::left, NONE, HostKey::left},
        {Key::right, NONE, HostKey::right},
        {Key::home, NONE, HostKey::home_clr},
        {Key::home, SHIFT, HostKey::shift_home_clr},
        {Key::end, NONE, HostKey::help},
        {Key::page_up, NONE, HostKey::roll_down},
        {Key::page_down, NONE, HostKey::roll_up},
        {Key::f1, NONE, HostKey::f1},
        {Key::f10, NONE, HostKey::f10},
        {Key::f1, SHIFT, HostKey::shift_f1},
        {Key::f10, SHIFT, HostKey::shift_f10},
        // Keys without a shifted meaning ignore Shift.
        {Key::return_, SHIFT, HostKey::return_},
        {Key::up, SHIFT, HostKey::up},
    };
    for (const auto& c : cases) {
        const KeyAction a = map_key(c.key, c.mods);
        ASSERT_EQ(a.kind, KeyAction::key) << static_cast<int>(c.key);
        EXPECT_EQ(a.host_key, c.pc98) << static_cast<int>(c.key);
    }
}

TEST(KeyMap, ControlLettersScreenshotFullScreenAndIgnoredKeys) {
    KeyAction a = map_key(Key::c, CTRL);
    EXPECT_EQ(a.kind, KeyAction::ctrl);
    EXPECT_EQ(a.letter, 'C');
    EXPECT_EQ(map_key(Key::z, KeyModifiers{true, true, false, false}).letter, 'Z');
    EXPECT_EQ(map_key(Key::f12, NONE).kind, KeyAction::screenshot);
    // Characters come from text input, never from key events.
    for (Key key : {Key::a, Key::other}) EXPECT_EQ(map_key(key, NONE).kind, KeyAction::none);
    // F11 and Alt+Return toggle full screen; with other modifiers, or with the system key
    // for Alt, they are nothing.
    EXPECT_EQ(map_key(Key::f11, NONE).kind, KeyAction::fullscreen);
    EXPECT_EQ(map_key(Key::return_, ALT).kind, KeyAction::fullscreen);
    EXPECT_EQ(map_key(Key::keypad_enter, ALT).kind, KeyAction::fullscreen);
    const std::pair<Key, KeyModifiers> nothing[] = {
        {Key::f11, CTRL}, {Key::f11, META}, {Key::return_, META},
        {Key::return_, KeyModifiers{false, true, true, false}}, {Key::return_, KeyModifiers{true, false, true, false}},
        {Key::f1, CTRL}, {Key::f1, ALT}, {Key::f12, SHIFT}, {Key::c, KeyModifiers{false, true, false, true}},
    };
    for (const auto& [key, mods] : nothing)
        EXPECT_EQ(map_key(key, mods).kind, KeyAction::none) << static_cast<int>(key);
}

TEST(KeyMap, BrowserNamesAreTheHostKeys) {
    const std::pair<const char*, Key> names[] = {
        {"Escape", Key::esc}, {"Enter", Key::return_}, {"Backspace", Key::backspace}, {"Tab", Key::tab},
        {"Insert", Key::insert}, {"Delete", Key::delete_}, {"ArrowUp", Key::up}, {"ArrowDown", Key::down},
        {"ArrowLeft", Key::left}, {"ArrowRight", Key::right}, {"Home", Key::home}, {"End", Key::end},
        {"PageUp", Key::page_up}, {"PageDown", Key::page_down}, {"F1", Key::f1}, {"F9", Key::f9},
        {"F10", Key::f10}, {"F11", Key::f11}, {"F12", Key::f12}, {"a", Key::a}, {"C", Key::c},
        {"z", Key::z}, {" ", Key::other}, {"1", Key::other}, {"Process", Key::other},
        {"Unidentified", Key::other}, {"", Key::other}, {"F13", Key::other}, {"escape", Key::other},
    };
    for (const auto& [name, key] : names) EXPECT_EQ(browser_key(name), key) << '"' << name << '"';
}

// The web page reads the table by the browser's names; there the browser keeps its own
// full-screen keys.
TEST(KeyMap, BrowserControlLettersScreenshotAndIgnoredKeys) {
    struct Case {
        const char* key;
        KeyModifiers mods;
        KeyAction::Kind kind;
        char letter;
    };
    const Case cases[] = {
        {"c", CTRL, KeyAction::ctrl, 'C'},
        {"Z", {true, true, false, false}, KeyAction::ctrl, 'Z'},   // Ctrl+Shift+Z
        {"F12", {}, KeyAction::screenshot, 0},
        {"F12", SHIFT, KeyAction::none, 0},
        {"Home", SHIFT, KeyAction::key, 0},
        // Characters come from text input; keys the table does not name do nothing.
        {"a", {}, KeyAction::none, 0},
        {" ", {}, KeyAction::none, 0},
        {"F11", {}, KeyAction::none, 0},
        {"Enter", ALT, KeyAction::none, 0},
        {"F1", CTRL, KeyAction::none, 0},
        {"F1", META, KeyAction::none, 0},
        {"c", {false, true, true, false}, KeyAction::none, 0},   // Ctrl+Alt: AltGr on some layouts
    };
    for (const Case& c : cases) {
        const KeyAction a = map_dom_key(c.key, c.mods);
        EXPECT_EQ(a.kind, c.kind) << '"' << c.key << '"';
        if (c.kind == KeyAction::ctrl) {
            EXPECT_EQ(a.letter, c.letter) << c.key;
        }
    }
    EXPECT_EQ(map_dom_key("Home", SHIFT).host_key, HostKey::shift_home_clr);
}

}  // namespace
