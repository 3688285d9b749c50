// sjis_literals IN OUT: copies a C++ source, writing every non-ASCII character of its
// plain string and character literals as octal escapes of its Shift-JIS (CP932) bytes.
// The program's texts are UTF-8 in the source and GCC compiles them to Shift-JIS with
// -fexec-charset=CP932; clang knows no other execution charset than UTF-8, so the fuzz
// build compiles these copies instead. The conversion is glibc's iconv "CP932", the one
// GCC uses. u8, u, U and L literals, comments and code are copied unchanged. OUT is
// rewritten only when its contents change, so that make does not rebuild it for nothing.
#include <iconv.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace {

std::string read_file(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(std::string("cannot read ") + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string to_cp932(const std::string& utf8) {
    iconv_t cd = iconv_open("CP932", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv has no CP932");
    std::string out(utf8.size() * 2 + 4, '\0');
    char* in_p = const_cast<char*>(utf8.data());
    size_t in_left = utf8.size();
    char* out_p = out.data();
    size_t out_left = out.size();
    const size_t r = iconv(cd, &in_p, &in_left, &out_p, &out_left);
    iconv_close(cd);
    if (r == static_cast<size_t>(-1))
        throw std::runtime_error("text without a Shift-JIS form: " + utf8);
    out.resize(out.size() - out_left);
    return out;
}

std::string octal_escapes(const std::string& bytes) {
    std::string out;
    char buf[8];
    for (unsigned char c : bytes) {
        std::snprintf(buf, sizeof buf, "\\%03o", c);
        out += buf;
    }
    return out;
}

bool is_ident(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The identifier characters right before position i (a literal's encoding prefix).
std::string prefix_before(const std::string& s, size_t i) {
    size_t start = i;
    while (start > 0 && is_ident(s[start - 1])) --start;
    return s.substr(start, i - start);
}

std::string convert(const std::string& src) {
    std::string out;
    size_t i = 0;
    const size_t n = src.size();
    while (i < n) {
        const char c = src[i];
        if (c == '/' && i + 1 < n && src[i + 1] == '/') {
            const size_t end = src.find('\n', i);
            const size_t stop = end == std::string::npos ? n : end;
            out.append(src, i, stop - i);
            i = stop;
        } else if (c == '/' && i + 1 < n && src[i + 1] == '*') {
            const size_t end = src.find("*/", i + 2);
            const size_t stop = end == std::string::npos ? n : end + 2;
            out.append(src, i, stop - i);
            i = stop;
        } else if (c == '"' || c == '\'') {
            const std::string prefix = prefix_before(src, i);
            if (c == '"' && !prefix.empty() && prefix.back() == 'R') {
                // Raw string: copied as it is, up to )delim".
                const size_t open = src.find('(', i);
                const std::string close = ")" + src.substr(i + 1, open - i - 1) + "\"";
                const size_t end = src.find(close, open);
                const size_t stop = end == std::string::npos ? n : end + close.size();
                out.append(src, i, stop - i);
                i = stop;
                continue;
            }
            const bool plain = prefix.empty() || (prefix != "u8" && prefix != "u" &&
                                                  prefix != "U" && prefix != "L");
            out += c;
            ++i;
            while (i < n && src[i] != c && src[i] != '\n') {
                if (src[i] == '\\' && i + 1 < n) {
                    out.append(src, i, 2);
                    i += 2;
                } else if (plain && static_cast<unsigned char>(src[i]) >= 0x80) {
                    size_t end = i;
                    while (end < n && static_cast<unsigned char>(src[end]) >= 0x80) ++end;
                    out += octal_escapes(to_cp932(src.substr(i, end - i)));
                    i = end;
                } else {
                    out += src[i++];
                }
            }
            if (i < n) out += src[i++];
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: sjis_literals IN OUT\n");
        return 2;
    }
    try {
        const std::string converted = convert(read_file(argv[1]));
        const bool exists = static_cast<bool>(std::ifstream(argv[2], std::ios::binary));
        if (!exists || read_file(argv[2]) != converted) {
            std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
            out << converted;
            if (!out.flush()) throw std::runtime_error(std::string("cannot write ") + argv[2]);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sjis_literals: %s: %s\n", argv[1], e.what());
        return 1;
    }
    return 0;
}
