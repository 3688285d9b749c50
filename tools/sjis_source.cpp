// zk_sjis_source IN OUT [NAME]: copies a C++ source with each non-ASCII character of its
// ordinary string and character literals written as octal escapes of its Shift-JIS
// (CP932) bytes, converted as the native build's -fexec-charset=CP932 converts them.
// clang, the compiler of the web page and of the sanitizer build, has no such option.
// Literals with an encoding of their own (u8, u, U, L) and everything outside literals
// (comments) are left as they are; in an ordinary raw literal, the escapes go in an
// ordinary literal of their own between two pieces of the raw one, which the compiler
// joins. A character without a Shift-JIS form is left as it is (the native build
// refuses it in an ordinary literal). NAME, when given, is the name the copy's
// diagnostics and __FILE__ give: the source's own path, as the compiler would name it
// (#line; the copy keeps the source's lines).
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "text/sjis.h"
#include "text/utf8.h"

namespace {

// The UTF-8 character at `at` of `text` (its length in `length`) as octal escapes of its
// Shift-JIS bytes; empty when it is no UTF-8 character or has no Shift-JIS form, which
// are left as they are.
std::string sjis_escapes(const std::string& text, size_t at, size_t& length) {
    length = std::max<size_t>(text::utf8_char_length(text, at), 1);
    const std::string sjis = text::utf8_to_sjis(text.substr(at, length));
    std::string escapes;
    for (const char b : sjis) {
        char escape[5];
        std::snprintf(escape, sizeof escape, "\\%03o", static_cast<unsigned char>(b));
        escapes += escape;
    }
    return escapes;
}

// Copies the literal whose opening quote is at `at` into `out` (its non-ASCII characters
// as escapes when `convert`); returns where it ends.
size_t copy_literal(const std::string& text, size_t at, bool convert, std::string& out) {
    const char quote = text[at];
    out += quote;
    size_t i = at + 1;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\\' && i + 1 < text.size()) {
            out.append(text, i, 2);
            i += 2;
            continue;
        }
        size_t length = 1;
        const std::string escapes =
            convert && static_cast<unsigned char>(c) >= 0x80 ? sjis_escapes(text, i, length) : "";
        out += escapes.empty() ? text.substr(i, length) : escapes;
        i += length;
        if (c == quote || c == '\n') break;
    }
    return i;
}

// The same for a raw literal, R"delimiter(...)delimiter": escapes mean nothing there, so
// each character's go in an ordinary literal between two pieces of the raw one.
size_t copy_raw_literal(const std::string& text, size_t at, bool convert, std::string& out) {
    const size_t open = text.find('(', at);
    if (open == std::string::npos) {
        out.append(text, at, std::string::npos);
        return text.size();
    }
    const std::string delimiter = text.substr(at + 1, open - at - 1);
    const std::string close = ")" + delimiter + "\"";
    const size_t found = text.find(close, open);
    const size_t end = found == std::string::npos ? text.size() : found + close.size();
    out.append(text, at, open + 1 - at);
    for (size_t i = open + 1; i < end;) {
        size_t length = 1;
        const std::string escapes =
            convert && static_cast<unsigned char>(text[i]) >= 0x80 ? sjis_escapes(text, i, length) : "";
        out += escapes.empty() ? text.substr(i, length) : close + " \"" + escapes + "\" R\"" + delimiter + "(";
        i += length;
    }
    return end;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: zk_sjis_source IN OUT [NAME]\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "zk_sjis_source: cannot read %s\n", argv[1]);
        return 1;
    }
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::string out;
    out.reserve(text.size());
    if (argc == 4) {
        out += "#line 1 \"";
        for (const char* c = argv[3]; *c; ++c) {
            if (*c == '\\' || *c == '"') out += '\\';
            out += *c;
        }
        out += "\"\n";
    }
    const auto starts = [&](size_t at, const char* what) { return text.compare(at, std::strlen(what), what) == 0; };
    for (size_t i = 0; i < text.size();) {
        if (starts(i, "//") || starts(i, "/*")) {   // a comment, as it is
            const bool line = text[i + 1] == '/';
            const size_t close = text.find(line ? "\n" : "*/", i + 2);
            const size_t end = close == std::string::npos ? text.size() : line ? close : close + 2;
            out.append(text, i, end - i);
            i = end;
            continue;
        }
        const char c = text[i];
        if (c != '"' && c != '\'') {
            out += c;
            ++i;
            continue;
        }
        // The literal's prefix: the word just before the quote. Another word before a
        // string is no prefix (return"..."); before a ' it is a number's digits, and the
        // ' a digit separator.
        size_t word = out.size();
        while (word > 0 && (std::isalnum(static_cast<unsigned char>(out[word - 1])) || out[word - 1] == '_')) --word;
        std::string prefix = out.substr(word);
        const bool raw = c == '"' && !prefix.empty() && prefix.back() == 'R';
        if (raw) prefix.pop_back();
        const bool encoded = prefix == "u8" || prefix == "u" || prefix == "U" || prefix == "L";
        if (c == '\'' && !prefix.empty() && !encoded) {
            out += c;
            ++i;
            continue;
        }
        i = raw ? copy_raw_literal(text, i, !encoded, out) : copy_literal(text, i, !encoded, out);
    }
    std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
    file << out;
    file.close();
    if (!file) {
        std::fprintf(stderr, "zk_sjis_source: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
