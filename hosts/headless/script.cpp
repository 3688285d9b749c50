#include "hosts/headless/script.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "text/decimal.h"
#include "text/quote.h"
#include "text/sjis.h"
#include "text/utf8.h"

namespace host {

namespace {

using pc98::HostKey;

struct KeyName {
    const char* name;
    HostKey key;
};

constexpr KeyName KEY_NAMES[] = {
    {"ESC", HostKey::esc},         {"RETURN", HostKey::return_},
    {"BS", HostKey::backspace},    {"TAB", HostKey::tab},
    {"SPACE", HostKey::space},     {"INS", HostKey::ins},
    {"DEL", HostKey::del},         {"UP", HostKey::up},
    {"DOWN", HostKey::down},       {"LEFT", HostKey::left},
    {"RIGHT", HostKey::right},     {"HOME", HostKey::home_clr},
    {"SHIFT+HOME", HostKey::shift_home_clr}, {"HELP", HostKey::help},
    {"ROLLUP", HostKey::roll_up},  {"ROLLDOWN", HostKey::roll_down},
    {"F1", HostKey::f1},           {"F2", HostKey::f2},
    {"F3", HostKey::f3},           {"F4", HostKey::f4},
    {"F5", HostKey::f5},           {"F6", HostKey::f6},
    {"F7", HostKey::f7},           {"F8", HostKey::f8},
    {"F9", HostKey::f9},           {"F10", HostKey::f10},
    {"SHIFT+F1", HostKey::shift_f1}, {"SHIFT+F2", HostKey::shift_f2},
    {"SHIFT+F3", HostKey::shift_f3}, {"SHIFT+F4", HostKey::shift_f4},
    {"SHIFT+F5", HostKey::shift_f5}, {"SHIFT+F6", HostKey::shift_f6},
    {"SHIFT+F7", HostKey::shift_f7}, {"SHIFT+F8", HostKey::shift_f8},
    {"SHIFT+F9", HostKey::shift_f9}, {"SHIFT+F10", HostKey::shift_f10},
};

std::string upper(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Splits at blanks; stops at a '#' that begins a word (a trailing comment).
std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && is_blank(text[i])) ++i;
        if (i >= text.size() || text[i] == '#') break;
        size_t start = i;
        while (i < text.size() && !is_blank(text[i])) ++i;
        out.push_back(text.substr(start, i - start));
    }
    return out;
}

// Number of characters in Shift-JIS bytes (a lead byte and its trail count once).
size_t sjis_length(const std::string& s) {
    size_t n = 0;
    for (size_t i = 0; i < s.size(); ++n) {
        i += text::is_sjis_lead(static_cast<uint8_t>(s[i])) ? 2 : 1;
    }
    return n;
}

// UTF-8 text as Shift-JIS bytes; false when a character has no Shift-JIS form.
bool to_sjis(const std::string& utf8, std::vector<uint8_t>& out, std::string& error) {
    const std::optional<size_t> chars = text::utf8_length(utf8);
    if (!chars) {
        error = "the text is not valid UTF-8";
        return false;
    }
    std::string sjis = text::utf8_to_sjis(utf8);
    if (sjis_length(sjis) != *chars) {
        error = "the text holds a character that has no Shift-JIS form";
        return false;
    }
    out.assign(sjis.begin(), sjis.end());
    return true;
}

bool parse_int(const std::string& w, long lo, long hi, long& out) {
    const std::optional<long> v = text::parse_decimal(w, lo, hi);
    if (v) out = *v;
    return v.has_value();
}

std::optional<Button> parse_button(const std::string& w) {
    if (w == "left") return Button::left;
    if (w == "right") return Button::right;
    return std::nullopt;
}

class LineParser {
public:
    LineParser(int line, std::vector<Step>& steps) : line_(line), steps_(steps) {}
    std::string error;

    bool parse(const std::string& text) {
        size_t start = 0;
        while (start < text.size() && is_blank(text[start])) ++start;
        if (start >= text.size() || text[start] == '#') return true;
        size_t end = start;
        while (end < text.size() && !is_blank(text[end])) ++end;
        std::string command = text.substr(start, end - start);
        // The text of `type` is the rest of the line after one blank.
        std::string rest = end < text.size() ? text.substr(end + 1) : std::string();
        std::vector<std::string> args = words(rest);

        if (command == "key") {
            // `key #` types the character: a '#' word here is the key, not a comment.
            size_t k = rest.find_first_not_of(" \t");
            if (k != std::string::npos && rest[k] == '#' &&
                (k + 1 == rest.size() || is_blank(rest[k + 1]))) {
                args = words(rest.substr(k + 1));
                args.insert(args.begin(), "#");
            }
            return key(args);
        }
        if (command == "type") return type(rest);
        if (command == "bytes") return bytes(args);
        if (command == "move") return move(args);
        if (command == "press" || command == "release") return button(args, command == "press");
        if (command == "click") return click(args);
        if (command == "wait") return wait(args);
        if (command == "shot") return shot(args);
        return fail("unknown command " + text::quote(command));
    }

private:
    int line_;
    std::vector<Step>& steps_;

    bool fail(const std::string& message) {
        error = message;
        return false;
    }
    void add(Action a) { steps_.push_back(Step{line_, std::move(a)}); }

    bool count(const std::vector<std::string>& args, size_t lo, size_t hi, const char* usage) {
        if (args.size() < lo || args.size() > hi) return fail(std::string("usage: ") + usage);
        return true;
    }

    bool key(const std::vector<std::string>& args) {
        if (!count(args, 1, 1, "key NAME")) return false;
        const std::string& name = args[0];
        if (auto k = key_by_name(name)) {
            add(KeyStep{*k});
            return true;
        }
        std::string up = upper(name);
        if (up.size() == 6 && up.rfind("CTRL+", 0) == 0 && up[5] >= 'A' && up[5] <= 'Z') {
            add(CtrlStep{up[5]});
            return true;
        }
        if (text::utf8_length(name) == 1) {
            BytesStep b;
            std::string why;
            if (!to_sjis(name, b.bytes, why)) return fail(why);
            add(std::move(b));
            return true;
        }
        return fail("unknown key " + text::quote(name));
    }

    bool type(const std::string& text) {
        if (text.empty()) return fail("usage: type TEXT");
        BytesStep b;
        std::string why;
        if (!to_sjis(text, b.bytes, why)) return fail(why);
        add(std::move(b));
        return true;
    }

    bool bytes(const std::vector<std::string>& args) {
        if (args.empty()) return fail("usage: bytes HH ...");
        BytesStep b;
        for (const auto& w : args) {
            unsigned v = 0;
            auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), v, 16);
            if (w.size() > 2 || ec != std::errc() || end != w.data() + w.size())
                return fail(text::quote(w) + " is not a byte in hexadecimal (00 to FF)");
            b.bytes.push_back(static_cast<uint8_t>(v));
        }
        add(std::move(b));
        return true;
    }

    bool point(const std::string& xs, const std::string& ys, MoveStep& out) {
        long x = 0, y = 0;
        if (!parse_int(xs, 0, 639, x)) return fail("x " + text::quote(xs) + " is not a screen column (0 to 639)");
        if (!parse_int(ys, 0, 399, y)) return fail("y " + text::quote(ys) + " is not a screen line (0 to 399)");
        out = MoveStep{static_cast<int>(x), static_cast<int>(y)};
        return true;
    }

    bool move(const std::vector<std::string>& args) {
        if (!count(args, 2, 2, "move X Y")) return false;
        MoveStep m{};
        if (!point(args[0], args[1], m)) return false;
        add(m);
        return true;
    }

    bool button(const std::vector<std::string>& args, bool down) {
        if (!count(args, 1, 1, down ? "press left|right" : "release left|right")) return false;
        auto b = parse_button(args[0]);
        if (!b) return fail("unknown button " + text::quote(args[0]) + " (left or right)");
        add(ButtonStep{*b, down});
        return true;
    }

    bool click(const std::vector<std::string>& args) {
        if (args.size() != 1 && args.size() != 3) return fail("usage: click left|right [X Y]");
        auto b = parse_button(args[0]);
        if (!b) return fail("unknown button " + text::quote(args[0]) + " (left or right)");
        if (args.size() == 3) {
            MoveStep m{};
            if (!point(args[1], args[2], m)) return false;
            add(m);
        }
        add(ButtonStep{*b, true});
        add(ButtonStep{*b, false});
        return true;
    }

    bool wait(const std::vector<std::string>& args) {
        if (!count(args, 1, 1, "wait MS")) return false;
        long ms = 0;
        if (!parse_int(args[0], 0, WAIT_MAX_MS, ms))
            return fail(text::quote(args[0]) + " is not a number of milliseconds (0 to " +
                        std::to_string(WAIT_MAX_MS) + ")");
        add(WaitStep{static_cast<uint32_t>(ms)});
        return true;
    }

    bool shot(const std::vector<std::string>& args) {
        if (!count(args, 1, 2, "shot FILE [pointer]")) return false;
        if (args.size() == 2 && args[1] != "pointer")
            return fail("unknown shot option " + text::quote(args[1]) + " (only: pointer)");
        // Shots go into the folder that holds the saves: a name that must end in .png
        // can never overwrite a slot file, a backup or the font. A control byte would
        // cut or bend the name the file is opened by (a NUL ends it before the .png).
        const std::string& file = args[0];
        if (std::any_of(file.begin(), file.end(), [](char c) { return static_cast<uint8_t>(c) < 0x20 || c == 0x7F; }))
            return fail("shot file " + text::quote(file) + " holds a control byte");
        if (file.size() < 5 || upper(file.substr(file.size() - 4)) != ".PNG")
            return fail("shot file " + text::quote(file) + " must end in .png");
        add(ShotStep{file, args.size() == 2});
        return true;
    }
};

}  // namespace

std::optional<pc98::HostKey> key_by_name(const std::string& name) {
    std::string up = upper(name);
    for (const auto& k : KEY_NAMES)
        if (up == k.name) return k.key;
    return std::nullopt;
}

bool parse_script(const std::string& text, Script& script, std::string& error) {
    script.steps.clear();
    int line = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        std::string content = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        pos = nl == std::string::npos ? text.size() : nl + 1;
        ++line;
        if (!content.empty() && content.back() == '\r') content.pop_back();
        LineParser p(line, script.steps);
        if (!p.parse(content)) {
            script.steps.clear();
            error = "line " + std::to_string(line) + ": " + p.error;
            return false;
        }
    }
    return true;
}

}  // namespace host
