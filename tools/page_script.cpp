// zk_page_script NAME FILE SCRIPT: writes SCRIPT, a script that sets the global NAME to
// the bytes of FILE in base64. The web page fetches its program and its font ROM as
// they are; opened from a local folder, where a page may load scripts but fetch
// nothing, it loads these scripts instead.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/write_file.h"

namespace {

std::string base64(const std::string& bytes) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t n = std::min<size_t>(3, bytes.size() - i);
        uint32_t v = uint32_t{static_cast<uint8_t>(bytes[i])} << 16;
        if (n > 1) v |= uint32_t{static_cast<uint8_t>(bytes[i + 1])} << 8;
        if (n > 2) v |= static_cast<uint8_t>(bytes[i + 2]);
        for (size_t k = 0; k < 4; ++k) out += k <= n ? digits[(v >> (18 - 6 * k)) & 63] : '=';
    }
    return out;
}

bool is_name(const std::string& s) {
    if (s.empty() || (s[0] >= '0' && s[0] <= '9')) return false;
    for (char c : s)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 || !is_name(argv[1])) {
        std::fprintf(stderr, "usage: zk_page_script NAME FILE SCRIPT\n"
                             "writes SCRIPT, which sets the global NAME to FILE's bytes in base64\n");
        return 2;
    }
    std::ifstream in(argv[2], std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!in.is_open() || in.bad()) {
        std::fprintf(stderr, "zk_page_script: cannot read %s\n", argv[2]);
        return 1;
    }
    if (!tools::write_file(argv[3], "var " + std::string(argv[1]) + " = \"" + base64(bytes) + "\";\n")) {
        std::fprintf(stderr, "zk_page_script: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
