// Texts whose Shift-JIS bytes hold 5Ch ("ソ", "表", "能", "十") and other awkward cases,
// printed as bytes; a comment may hold what Shift-JIS lacks: — 😀 ✓. The literals with an
// encoding of their own (u8, u, U, L) keep their characters; a raw literal's are its
// bytes too; a quote in a comment or a digit separator starts no literal: '"ソ'.
#include <cstdio>
#include <cstring>
#include <string>

namespace {
void print(const std::string& t) {
    for (const char c : t) std::printf("%02X ", static_cast<unsigned char>(c));
    std::printf("\n");
}
template <typename Char>
void print_units(const Char* t) {
    for (; *t; ++t) std::printf("%X ", static_cast<unsigned>(*t));
    std::printf("\n");
}
}  // namespace

int main() {
    const char* texts[] = {"ソフト表示能力", "十", "☆ザルキオン パラメータ・エディタ☆", "abc\\n", "ｱｲｳ",
                           "\x41" "Ａ", "１２３", "〜～", "y/n", "\"ソ\"", "a'表'"};
    for (const char* t : texts) print(t);
    std::printf("%d %d\n", static_cast<int>(sizeof("ソ")), 1'000'000);
    print(reinterpret_cast<const char*>(u8"ソ表〜"));
    print(R"(ソ"表)");
    print(R"zk(能)" 十)zk");
    print(reinterpret_cast<const char*>(u8R"(表)"));
    print_units(u"ソ表");
    print_units(U"十😀");
    print_units(L"能");
    std::printf("%X\n", static_cast<unsigned>(u'表'));
}
