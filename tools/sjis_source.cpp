// zk_sjis_source IN OUT: copies a C++ source with each non-ASCII character written as
// octal escapes of its Shift-JIS (CP932) bytes, converted as the native build's
// -fexec-charset=CP932 converts them. clang, the web page's and the fuzz targets'
// compiler, has no such option; in a string literal the escapes are the bytes the native
// build makes, in a comment they are harmless. A character without a Shift-JIS form is left as it is (only a comment
// can hold one: the native build refuses it in a literal).
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "text/sjis.h"
#include "text/utf8.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: zk_sjis_source IN OUT\n");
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
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            out += text[i++];
            continue;
        }
        // Bytes that are no UTF-8 character, and a character without a Shift-JIS form,
        // are left as they are.
        const size_t length = text::utf8_char_length(text, i);
        const std::string ch = text.substr(i, length == 0 ? 1 : length);
        i += ch.size();
        const std::string sjis = text::utf8_to_sjis(ch);
        if (sjis.empty()) {
            out += ch;
            continue;
        }
        for (const char b : sjis) {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\%03o", static_cast<unsigned char>(b));
            out += escape;
        }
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
