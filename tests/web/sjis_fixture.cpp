// Texts whose Shift-JIS bytes hold 5Ch ("ソ", "表", "能", "十") and other awkward cases,
// printed as bytes; a comment may hold what Shift-JIS lacks: — 😀 ✓.
#include <cstdio>
#include <cstring>

int main() {
    const char* texts[] = {"ソフト表示能力", "十", "☆ザルキオン パラメータ・エディタ☆", "abc\\n", "ｱｲｳ",
                           "\x41" "Ａ", "１２３", "〜～", "y/n"};
    for (const char* t : texts) {
        for (size_t i = 0; i < std::strlen(t); ++i) std::printf("%02X ", static_cast<unsigned char>(t[i]));
        std::printf("\n");
    }
    std::printf("%d\n", static_cast<int>(sizeof("ソ")));
}
