// The screens' words in another language (set_screen_words): a text the program writes
// replaced by one of the same length before it is drawn.
#include <algorithm>
#include <cstring>

#include "display/display.h"

namespace {

struct Words {
    std::vector<ScreenWords> list;   // longest shown text first, so that a word wins over its beginning
    std::string drawn;               // the last replacement, NUL-terminated
};

Words& words() {
    static Words w;
    return w;
}

// `drawn` in a field of `width` bytes: cut to it, padded with blanks after it.
std::string fitted(const std::string& drawn, size_t width) {
    const std::string text = drawn.substr(0, width);
    return text + std::string(width - text.size(), ' ');
}

}  // namespace

void set_screen_words(std::vector<ScreenWords> list) {
    std::stable_sort(list.begin(), list.end(),
                     [](const ScreenWords& a, const ScreenWords& b) { return a.shown.size() > b.shown.size(); });
    std::erase_if(list, [](const ScreenWords& w) { return w.shown.empty(); });
    words().list = std::move(list);
}

const uint8_t* screen_words(const uint8_t* text) {
    Words& w = words();
    if (w.list.empty()) return text;
    const std::string given(reinterpret_cast<const char*>(text));
    for (const ScreenWords& word : w.list)
        if (given == word.shown) {
            w.drawn = fitted(word.drawn, given.size());
            return reinterpret_cast<const uint8_t*>(w.drawn.c_str());
        }
    if (std::any_of(given.begin(), given.end(), [](char c) { return c >= '0' && c <= '9'; })) return text;
    std::string out;
    bool replaced = false;
    for (size_t i = 0; i < given.size();) {
        const auto c = static_cast<uint8_t>(given[i]);
        const auto word = std::find_if(w.list.begin(), w.list.end(), [&](const ScreenWords& x) {
            return given.compare(i, x.shown.size(), x.shown) == 0;
        });
        if (word != w.list.end()) {
            out += fitted(word->drawn, word->shown.size());
            i += word->shown.size();
            replaced = true;
        } else if (c < 0x80) {
            out += given[i++];
        } else if (c == 0x81 && i + 1 < given.size() && static_cast<uint8_t>(given[i + 1]) == 0x40) {
            out += given.substr(i, 2);   // the full-width blank
            i += 2;
        } else {
            return text;   // something that is none of the words
        }
    }
    if (!replaced) return text;
    w.drawn = std::move(out);
    return reinterpret_cast<const uint8_t*>(w.drawn.c_str());
}
