#include "text/sjis.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

namespace pc98 {

namespace {

// iconv between two encodings; `on_bad` is told of each byte sequence it cannot convert
// and returns how many input bytes to skip and what to put in their place.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
    }
    ~Converter() { iconv_close(cd_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    template <typename OnBad>
    std::string run(const std::string& in, OnBad on_bad) {
        std::string out;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char* src = const_cast<char*>(in.data());
        size_t src_left = in.size();
        char buffer[256];
        while (src_left > 0) {
            char* dst = buffer;
            size_t dst_left = sizeof buffer;
            const size_t r = iconv(cd_, &src, &src_left, &dst, &dst_left);
            out.append(buffer, static_cast<size_t>(dst - buffer));
            if (r != static_cast<size_t>(-1) || errno == E2BIG) continue;
            // EILSEQ or EINVAL (cut short at the end): skip what cannot be converted.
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

size_t utf8_length(uint8_t lead) {
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

// Windows' Shift-JIS, as the native build compiles the texts; the web build's C library
// knows only plain Shift-JIS, which differs in a few rare symbols.
#ifdef __EMSCRIPTEN__
constexpr const char* SJIS_CHARSET = "SHIFT_JIS";
#else
constexpr const char* SJIS_CHARSET = "CP932";
#endif

}  // namespace

uint16_t sjis_to_jis(uint8_t lead, uint8_t trail) {
    if (!is_sjis_lead(lead) || lead >= 0xF0 || !is_sjis_trail(trail)) return 0;
    int row = (lead - (lead >= 0xE0 ? 0xB0 : 0x70)) * 2;
    int cell;
    if (trail >= 0x9F) {
        cell = trail - 0x7E;
    } else {
        --row;
        cell = trail - (trail >= 0x80 ? 0x20 : 0x1F);
    }
    return static_cast<uint16_t>(row << 8 | cell);
}

std::string sjis_to_utf8(const std::string& sjis) {
    static Converter to_utf8("UTF-8", SJIS_CHARSET);
    return to_utf8.run(sjis, [](const uint8_t*, size_t) {
        return std::make_pair(size_t{1}, std::string("\xEF\xBF\xBD"));
    });
}

namespace {

// UTF-8 to Shift-JIS, each sequence that cannot be converted dropped; `dropped` tells
// whether there was one.
std::string to_sjis(const std::string& utf8, bool& dropped) {
    static Converter converter(SJIS_CHARSET, "UTF-8");
    dropped = false;
    return converter.run(utf8, [&](const uint8_t* at, size_t left) {
        dropped = true;
        return std::make_pair(std::min(utf8_length(*at), left), std::string());
    });
}

}  // namespace

std::string utf8_to_sjis(const std::string& utf8) {
    bool dropped;
    return to_sjis(utf8, dropped);
}

std::optional<std::string> utf8_to_sjis_exact(const std::string& utf8) {
    bool dropped;
    std::string sjis = to_sjis(utf8, dropped);
    if (dropped) return std::nullopt;
    return sjis;
}

}  // namespace pc98
