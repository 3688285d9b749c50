#include "hosts/common/keymap.h"

#include <gtest/gtest.h>

namespace {

using host::browser_key;
using host::KeyName;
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
        KeyName key;
        KeyModifiers mods;
        HostKey pc98;
    };
    const Case cases[] = {
        {KeyName::esc, NONE, HostKey::esc},
        {KeyName::return_, NONE, HostKey::return_},
        {KeyName::keypad_enter, NONE, HostKey::return_},
        {KeyName::backspace, NONE, HostKey::backspace},
        {KeyName::tab, NONE, HostKey::tab},
        {KeyName::insert, NONE, HostKey::ins},
        {KeyName::delete_, NONE, HostKey::del},
        {KeyName::up, NONE, HostKey::up},
        {KeyName::down, NONE, HostKey::down},
        {KeyName::left, NONE, HostKey::left},
        {KeyName::right, NONE, HostKey::right},
        {KeyName::home, NONE, HostKey::home_clr},
        {KeyName::home, SHIFT, HostKey::shift_home_clr},
        {KeyName::end, NONE, HostKey::help},
        {KeyName::page_up, NONE, HostKey::roll_down},
        {KeyName::page_down, NONE, HostKey::roll_up},
        {KeyName::f1, NONE, HostKey::f1},
        {KeyName::f10, NONE, HostKey::f10},
        {KeyName::f1, SHIFT, HostKey::shift_f1},
        {KeyName::f10, SHIFT, HostKey::shift_f10},
        // Keys without a shifted meaning ignore Shift.
        {KeyName::return_, SHIFT, HostKey::return_},
        {KeyName::up, SHIFT, HostKey::up},
    };
    for (const auto& c : cases) {
        const KeyAction a = map_key(c.key, c.mods);
        ASSERT_EQ(a.kind, KeyAction::key) << static_cast<int>(c.key);
        EXPECT_EQ(a.host_key, c.pc98) << static_cast<int>(c.key);
    }
}

TEST(KeyMap, ControlLettersScreenshotFullScreenAndIgnoredKeys) {
    KeyAction a = map_key(KeyName::c, CTRL);
    EXPECT_EQ(a.kind, KeyAction::ctrl);
    EXPECT_EQ(a.letter, 'C');
    EXPECT_EQ(map_key(KeyName::z, KeyModifiers{true, true, false, false}).letter, 'Z');
    EXPECT_EQ(map_key(KeyName::f12, NONE).kind, KeyAction::screenshot);
    // Characters come from text input, never from key events.
    for (KeyName key : {KeyName::a, KeyName::other}) EXPECT_EQ(map_key(key, NONE).kind, KeyAction::none);
    // F11 and Alt+Return toggle full screen; with other modifiers, or with the system key
    // for Alt, they are nothing.
    EXPECT_EQ(map_key(KeyName::f11, NONE).kind, KeyAction::fullscreen);
    EXPECT_EQ(map_key(KeyName::return_, ALT).kind, KeyAction::fullscreen);
    EXPECT_EQ(map_key(KeyName::keypad_enter, ALT).kind, KeyAction::fullscreen);
    const std::pair<KeyName, KeyModifiers> nothing[] = {
        {KeyName::f11, CTRL}, {KeyName::f11, META}, {KeyName::return_, META},
        {KeyName::return_, KeyModifiers{false, true, true, false}}, {KeyName::return_, KeyModifiers{true, false, true, false}},
        {KeyName::f1, CTRL}, {KeyName::f1, ALT}, {KeyName::f12, SHIFT}, {KeyName::c, KeyModifiers{false, true, false, true}},
    };
    for (const auto& [key, mods] : nothing)
        EXPECT_EQ(map_key(key, mods).kind, KeyAction::none) << static_cast<int>(key);
}

TEST(KeyMap, BrowserNamesAreTheHostKeys) {
    const std::pair<const char*, KeyName> names[] = {
        {"Escape", KeyName::esc}, {"Enter", KeyName::return_}, {"Backspace", KeyName::backspace}, {"Tab", KeyName::tab},
        {"Insert", KeyName::insert}, {"Delete", KeyName::delete_}, {"ArrowUp", KeyName::up}, {"ArrowDown", KeyName::down},
        {"ArrowLeft", KeyName::left}, {"ArrowRight", KeyName::right}, {"Home", KeyName::home}, {"End", KeyName::end},
        {"PageUp", KeyName::page_up}, {"PageDown", KeyName::page_down}, {"F1", KeyName::f1}, {"F9", KeyName::f9},
        {"F10", KeyName::f10}, {"F11", KeyName::f11}, {"F12", KeyName::f12}, {"a", KeyName::a}, {"C", KeyName::c},
        {"z", KeyName::z}, {" ", KeyName::other}, {"1", KeyName::other}, {"Process", KeyName::other},
        {"Unidentified", KeyName::other}, {"", KeyName::other}, {"F13", KeyName::other}, {"escape", KeyName::other},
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
