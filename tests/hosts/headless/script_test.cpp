#include "hosts/headless/script.h"

#include <gtest/gtest.h>

#include <string>

#include "support/machine_test.h"

namespace {

using host::Button;
using pc98::HostKey;

// Test sources are compiled to Shift-JIS; scripts are UTF-8, so their kanji come from u8.
using test::utf8;

// What parse_script makes of `text`: its steps, or why it was refused.
struct Parsed {
    host::Script script;
    std::string error;   // "" when it was not
};
Parsed parse(const std::string& text) {
    Parsed p;
    const bool parsed = host::parse_script(text, p.script, p.error);
    EXPECT_EQ(parsed, p.error.empty()) << text;   // refused exactly when it says why
    return p;
}

template <typename T>
const T& only(const host::Script& s, size_t i = 0) {
    return std::get<T>(s.steps.at(i).action);
}

TEST(Script, KeyNames) {
    struct Case {
        const char* line;
        HostKey key;
    };
    const Case cases[] = {
        {"key ESC", HostKey::esc},           {"key RETURN", HostKey::return_},
        {"key BS", HostKey::backspace},      {"key TAB", HostKey::tab},
        {"key SPACE", HostKey::space},       {"key INS", HostKey::ins},
        {"key DEL", HostKey::del},           {"key UP", HostKey::up},
        {"key DOWN", HostKey::down},         {"key LEFT", HostKey::left},
        {"key RIGHT", HostKey::right},       {"key HOME", HostKey::home_clr},
        {"key SHIFT+HOME", HostKey::shift_home_clr}, {"key HELP", HostKey::help},
        {"key ROLLUP", HostKey::roll_up},    {"key ROLLDOWN", HostKey::roll_down},
        {"key F1", HostKey::f1},             {"key F10", HostKey::f10},
        {"key SHIFT+F1", HostKey::shift_f1}, {"key SHIFT+F10", HostKey::shift_f10},
        {"key esc", HostKey::esc},           {"  key\tF5  # trailing comment", HostKey::f5},
    };
    for (const auto& c : cases) {
        auto r = parse(c.line);
        ASSERT_EQ(r.error, "") << c.line;
        ASSERT_EQ(r.script.steps.size(), 1u) << c.line;
        EXPECT_EQ(only<host::KeyStep>(r.script).key, c.key) << c.line;
    }
}

TEST(Script, ControlLettersAndCharacters) {
    auto r = parse("key CTRL+A\nkey ctrl+z\nkey a\nkey #\nkey #  # a comment after it\n" +
                   utf8(u8"key 字\nkey ｱ\n"));
    ASSERT_EQ(r.error, "");
    ASSERT_EQ(r.script.steps.size(), 7u);
    EXPECT_EQ(only<host::CtrlStep>(r.script, 0).letter, 'A');
    EXPECT_EQ(only<host::CtrlStep>(r.script, 1).letter, 'Z');
    EXPECT_EQ(only<host::BytesStep>(r.script, 2).bytes, std::vector<uint8_t>{'a'});
    EXPECT_EQ(only<host::BytesStep>(r.script, 3).bytes, std::vector<uint8_t>{'#'});
    EXPECT_EQ(only<host::BytesStep>(r.script, 4).bytes, std::vector<uint8_t>{'#'});
    EXPECT_EQ(only<host::BytesStep>(r.script, 5).bytes, (std::vector<uint8_t>{0x8E, 0x9A}));
    EXPECT_EQ(only<host::BytesStep>(r.script, 6).bytes, std::vector<uint8_t>{0xB1});
}

TEST(Script, TypeKeepsTheWholeRestOfTheLine) {
    auto r = parse(utf8(u8"type 漢字 a # b  \r\n"));
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(only<host::BytesStep>(r.script).bytes,
              (std::vector<uint8_t>{0x8A, 0xBF, 0x8E, 0x9A, ' ', 'a', ' ', '#', ' ', 'b', ' ', ' '}));
}

TEST(Script, PointerButtonsWaitsAndShots) {
    auto r = parse(
        "move 0 0\nmove 639 399\npress left\nrelease right\nclick left\nclick right 10 20\n"
        "wait 0\nwait 1500\nshot a.png\nshot /tmp/b.png pointer\nbytes 1b 4A 0\n");
    ASSERT_EQ(r.error, "");
    const auto& s = r.script;
    ASSERT_EQ(s.steps.size(), 14u);
    EXPECT_EQ(only<host::MoveStep>(s, 0).x, 0);
    EXPECT_EQ(only<host::MoveStep>(s, 1).x, 639);
    EXPECT_EQ(only<host::MoveStep>(s, 1).y, 399);
    EXPECT_EQ(only<host::ButtonStep>(s, 2).button, Button::left);
    EXPECT_TRUE(only<host::ButtonStep>(s, 2).down);
    EXPECT_EQ(only<host::ButtonStep>(s, 3).button, Button::right);
    EXPECT_FALSE(only<host::ButtonStep>(s, 3).down);
    // A click is a press and a release, carried out one at a time; with a point, a move first.
    EXPECT_TRUE(only<host::ButtonStep>(s, 4).down);
    EXPECT_FALSE(only<host::ButtonStep>(s, 5).down);
    EXPECT_EQ(only<host::MoveStep>(s, 6).x, 10);
    EXPECT_EQ(only<host::MoveStep>(s, 6).y, 20);
    EXPECT_EQ(only<host::ButtonStep>(s, 7).button, Button::right);
    EXPECT_FALSE(only<host::ButtonStep>(s, 8).down);
    EXPECT_EQ(s.steps[8].line, 6);
    EXPECT_EQ(only<host::WaitStep>(s, 9).ms, 0u);
    EXPECT_EQ(only<host::WaitStep>(s, 10).ms, 1500u);
    EXPECT_EQ(only<host::ShotStep>(s, 11).file, "a.png");
    EXPECT_FALSE(only<host::ShotStep>(s, 11).pointer);
    EXPECT_EQ(only<host::ShotStep>(s, 12).file, "/tmp/b.png");
    EXPECT_TRUE(only<host::ShotStep>(s, 12).pointer);
    EXPECT_EQ(only<host::BytesStep>(s, 13).bytes, (std::vector<uint8_t>{0x1B, 0x4A, 0x00}));
}

TEST(Script, CommentsAndBlankLinesMakeNoSteps) {
    auto r = parse("# a comment\n\n   \t\n   # indented comment\nkey a\n");
    ASSERT_EQ(r.error, "");
    ASSERT_EQ(r.script.steps.size(), 1u);
    EXPECT_EQ(r.script.steps[0].line, 5);
}

// The first bad line stops the parse; its number and the fault are reported.
TEST(Script, BadLines) {
    struct Case {
        std::string text;
        const char* error;
    };
    const Case cases[] = {
        {"jump 3", "line 1: unknown command 'jump'"},
        {"Key ESC", "line 1: unknown command 'Key'"},
        {"key a\n\nkey NOPE", "line 3: unknown key 'NOPE'"},
        {"key", "line 1: usage: key NAME"},
        {"key a b", "line 1: usage: key NAME"},
        {"key CTRL+1", "line 1: unknown key 'CTRL+1'"},
        {"key SHIFT+F11", "line 1: unknown key 'SHIFT+F11'"},
        {"type", "line 1: usage: type TEXT"},
        {utf8(u8"type 😀"), "line 1: the text holds a character that has no Shift-JIS form"},
        {"type \xff", "line 1: the text is not valid UTF-8"},
        {"type \xc0\x80", "line 1: the text is not valid UTF-8"},   // an overlong form, as the quoting sees it
        {"type \xe0\x81\x81", "line 1: the text is not valid UTF-8"},   // 'A' in three bytes
        {"type a\xed\xa0\x80", "line 1: the text is not valid UTF-8"},   // a surrogate
        {"type \xf4\x90\x80\x80", "line 1: the text is not valid UTF-8"},   // past U+10FFFF
        {"key \xed\xa0\x80", "line 1: unknown key '\\xED\\xA0\\x80'"},
        {"bytes", "line 1: usage: bytes HH ..."},
        {"bytes 100", "line 1: '100' is not a byte"},
        {"bytes zz", "line 1: 'zz' is not a byte"},
        {"bytes 0x1", "line 1: '0x1' is not a byte"},
        {"move 10", "line 1: usage: move X Y"},
        {"move 640 0", "line 1: x '640' is not a screen column"},
        {"move 0 400", "line 1: y '400' is not a screen line"},
        {"move -1 0", "line 1: x '-1'"},
        {"move 1.5 2", "line 1: x '1.5'"},
        {"press middle", "line 1: unknown button 'middle'"},
        {"release", "line 1: usage: release left|right"},
        {"click", "line 1: usage: click left|right [X Y]"},
        {"click left 10", "line 1: usage: click left|right [X Y]"},
        {"click left 10 999", "line 1: y '999'"},
        {"wait", "line 1: usage: wait MS"},
        {"wait -5", "line 1: '-5' is not a number of milliseconds"},
        {"wait 100000000", "line 1: '100000000' is not a number of milliseconds"},
        {"shot", "line 1: usage: shot FILE [pointer]"},
        {"shot a.png cursor", "line 1: unknown shot option 'cursor'"},
        {"shot a.png pointer extra", "line 1: usage: shot FILE [pointer]"},
        {"shot SAVE1.ZKN", "line 1: shot file 'SAVE1.ZKN' must end in .png"},
        {"shot save1.old", "line 1: shot file 'save1.old' must end in .png"},
        {"shot .png", "line 1: shot file '.png' must end in .png"},
        // A NUL would end the name before the .png: the file opened would be SAVE1.ZKN.
        {std::string("shot SAVE1.ZKN\0.png", 19), "line 1: shot file 'SAVE1.ZKN\\x00.png' holds a control byte"},
        {"shot a\x01.png", "line 1: shot file 'a\\x01.png' holds a control byte"},
        {"shot /tmp/\x1b[2Ja.png", "line 1: shot file '/tmp/\\x1B[2Ja.png' holds a control byte"},
        {"shot a\x7f.png", "line 1: shot file 'a\\x7F.png' holds a control byte"},
        {"key a\nshot \r.png\n", "line 2: shot file '\\x0D.png' holds a control byte"},
        // Words that cannot be printed are shown escaped, whole.
        {std::string("ke\0y a", 7), "line 1: unknown command 'ke\\x00y'"},
        {std::string("key N\0PE", 8), "line 1: unknown key 'N\\x00PE'"},
        {std::string("bytes 1\0", 8), "line 1: '1\\x00' is not a byte"},
        {"press \x1b[31m", "line 1: unknown button '\\x1B[31m'"},
        {"wait 5\xff", "line 1: '5\\xFF' is not a number"},
    };
    for (const auto& c : cases) {
        auto r = parse(c.text);
        EXPECT_EQ(r.error.rfind(c.error, 0), 0u) << c.text << " -> " << r.error;
        EXPECT_TRUE(r.script.steps.empty()) << c.text;
    }
}

}  // namespace
