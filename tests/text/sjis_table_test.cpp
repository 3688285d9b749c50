// The Shift-JIS conversions against the C library's CP932 converter (iconv), the one
// zkedit used before it had its own table: every single byte and every pair read, every
// character written, and random byte strings both ways, with the same rule for what
// cannot be converted (a byte read as U+FFFD; a UTF-8 sequence dropped whole).
#include "text/sjis.h"

#include <iconv.h>

#include <cerrno>
#include <random>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

namespace {

std::size_t utf8_sequence_length(uint8_t lead) { return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1; }

// iconv from one encoding to another; `on_bad` is told of each byte sequence it cannot
// convert and returns how many input bytes to skip and what to put in their place.
class Iconv {
public:
    Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {
        if (cd_ == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no iconv conversion");
    }
    ~Iconv() { iconv_close(cd_); }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    template <typename OnBad>
    std::string run(const std::string& in, OnBad on_bad) {
        std::string out;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char* src = const_cast<char*>(in.data());
        std::size_t src_left = in.size();
        char buffer[256];
        while (src_left > 0) {
            char* dst = buffer;
            std::size_t dst_left = sizeof buffer;
            const std::size_t r = iconv(cd_, &src, &src_left, &dst, &dst_left);
            out.append(buffer, static_cast<std::size_t>(dst - buffer));
            if (r != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
            const auto [skip, replacement] = on_bad(reinterpret_cast<const uint8_t*>(src), src_left);
            out += replacement;
            src += skip;
            src_left -= skip;
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        }
        return out;
    }

private:
    iconv_t cd_;
};

std::string reference_to_utf8(const std::string& sjis) {
    static Iconv converter("UTF-8", "CP932");
    return converter.run(sjis, [](const uint8_t*, std::size_t) { return std::make_pair(std::size_t{1}, std::string("\xEF\xBF\xBD")); });
}

std::string reference_to_sjis(const std::string& utf8) {
    static Iconv converter("CP932", "UTF-8");
    return converter.run(utf8, [](const uint8_t* at, std::size_t left) {
        return std::make_pair(std::min(utf8_sequence_length(*at), left), std::string());
    });
}

std::string utf8_of(uint32_t c) {
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | c >> 6);
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += static_cast<char>(0xE0 | c >> 12);
        s += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | c >> 18);
        s += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        s += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

TEST(ShiftJisTable, EveryByteAndPairReadsAsCp932Does) {
    for (int first = 0; first < 256; ++first) {
        const std::string single(1, static_cast<char>(first));
        ASSERT_EQ(text::sjis_to_utf8(single), reference_to_utf8(single)) << std::hex << first;
        if (first < 0x80) continue;
        for (int second = 0; second < 256; ++second) {
            const std::string pair{static_cast<char>(first), static_cast<char>(second)};
            ASSERT_EQ(text::sjis_to_utf8(pair), reference_to_utf8(pair)) << std::hex << first << " " << second;
        }
    }
}

TEST(ShiftJisTable, EveryCharacterIsWrittenAsCp932Does) {
    for (uint32_t c = 1; c <= 0x10FFFF; c = c == 0xD7FF ? 0xE000 : c + 1) {
        const std::string text = utf8_of(c);
        ASSERT_EQ(text::utf8_to_sjis(text), reference_to_sjis(text)) << std::hex << c;
    }
}

// Strings of the bytes where the two could part: lead and trail bytes, UTF-8 leads and
// continuations, surrogates and overlong forms among them.
TEST(ShiftJisTable, RandomStringsConvertAsCp932Does) {
    std::mt19937 random(932);
    const uint8_t awkward[] = {0x00, 0x20, 0x41, 0x5C, 0x7E, 0x7F, 0x80, 0x81, 0x82, 0x87, 0x9F, 0xA0, 0xA1,
                               0xBF, 0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xE3, 0xED, 0xEE, 0xEF, 0xF0, 0xF4, 0xF5,
                               0xF8, 0xFA, 0xFC, 0xFD, 0xFF, 0x40, 0x9E, 0x90, 0x8F, 0xA5, 0xBC};
    for (int n = 0; n < 200000; ++n) {
        std::string s(1 + random() % 7, '\0');
        for (char& b : s)
            b = static_cast<char>(random() % 3 == 0 ? random() % 256 : awkward[random() % sizeof awkward]);
        ASSERT_EQ(text::sjis_to_utf8(s), reference_to_utf8(s)) << testing::PrintToString(s);
        ASSERT_EQ(text::utf8_to_sjis(s), reference_to_sjis(s)) << testing::PrintToString(s);
    }
}

}  // namespace
