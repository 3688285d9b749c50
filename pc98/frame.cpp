#include "pc98/frame.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <string>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "pc98/machine.h"
#include "text/sjis.h"

namespace pc98 {

namespace {

constexpr uint32_t WHITE = 0xFFFFFF;
constexpr uint32_t BLACK = 0x000000;
constexpr int CELL_W = 8, CELL_H = 16;
constexpr int FUNCTION_ROW = TEXT_ROWS - 1;
constexpr int LABEL_CHARS = 6;
constexpr int LINE_BYTES = SCREEN_W / 8;

// Rows top .. bottom-1 of the frame, held from `out` on.
struct Band {
    uint32_t* out;
    int top, bottom;
    uint32_t* row(int y) const { return out + static_cast<ptrdiff_t>(y - top) * SCREEN_W; }
};

// The planes as the display shows them: the fourth only in sixteen colours.
struct Planes {
    const uint8_t* plane[4];
    bool fourth;
};

// spread[b] holds bit 7 - k of b in bit 4k, so the colour indices of the 8 pixels of a
// plane byte quadruple come out as 8 nibbles of one 32-bit OR of shifted lookups; each
// byte of that word (two pixels, the left one low) then picks a pair of RGB values.
constexpr std::array<uint32_t, 256> make_spread() {
    std::array<uint32_t, 256> t = {};
    for (int b = 0; b < 256; ++b)
        for (int k = 0; k < 8; ++k)
            if (b & (0x80 >> k)) t[b] |= uint32_t{1} << (4 * k);
    return t;
}
constexpr std::array<uint32_t, 256> spread = make_spread();

// The reference: plane bytes from .. to-1 (8 pixels each) into out.
void convert_portable(const Planes& planes, const uint32_t palette[16], int from, int to, uint32_t* out) {
    std::array<std::array<uint32_t, 2>, 256> pairs;
    for (int i = 0; i < 256; ++i) pairs[i] = {palette[i & 0x0F], palette[i >> 4]};
    const uint32_t mask3 = planes.fourth ? ~0u : 0u;
    const uint8_t* const* p = planes.plane;
    for (int i = from; i < to; ++i, out += 8) {
        const uint32_t index = spread[p[0][i]] | spread[p[1][i]] << 1 | spread[p[2][i]] << 2 |
                               (spread[p[3][i]] << 3 & mask3);
        for (int k = 0; k < 4; ++k) std::memcpy(out + 2 * k, pairs[(index >> (8 * k)) & 0xFF].data(), 8);
    }
}

#if defined(__x86_64__)
// 32 pixels a step: four bytes of each plane, broadcast into every lane, are shuffled so
// that each byte lane holds the plane byte of one pixel, then ANDed with that pixel's bit
// and compared, giving a byte mask per plane; the masks weighted 1, 2, 4, 8 make the 32
// colour indices. Blue, green and red come from three 16-byte tables by byte shuffles,
// and two rounds of unpacking (with zero for the top byte) make 0x00RRGGBB words. The
// unpacks work within 128-bit lanes, so the pixels are placed beforehand where the
// unpacks want them: lane 0 holds the left four pixels of each plane byte, lane 1 the
// right four, and the k-th store then gets pixels 8k .. 8k+7 in order.
#define ZK_AVX2 __attribute__((target("avx2")))

ZK_AVX2 inline __m256i byte_table(const uint8_t* t) {
    return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(t)));
}

// The byte mask of the pixels lit in four bytes of one plane, weighted.
ZK_AVX2 inline __m256i lit(const uint8_t* plane, __m256i which_byte, __m256i bit, __m256i weight) {
    uint32_t four;
    std::memcpy(&four, plane, 4);
    const __m256i s = _mm256_shuffle_epi8(_mm256_set1_epi32(static_cast<int>(four)), which_byte);
    return _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_and_si256(s, bit), bit), weight);
}

ZK_AVX2 void convert_avx2(const Planes& planes, const uint32_t palette[16], int from, int to,
                          uint32_t* out) {
    alignas(16) uint8_t blue[16], green[16], red[16];
    for (int i = 0; i < 16; ++i) {
        blue[i] = static_cast<uint8_t>(palette[i]);
        green[i] = static_cast<uint8_t>(palette[i] >> 8);
        red[i] = static_cast<uint8_t>(palette[i] >> 16);
    }
    const __m256i tb = byte_table(blue), tg = byte_table(green), tr = byte_table(red);
    const __m256i which_byte = _mm256_setr_epi8(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3,
                                                0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3);
    constexpr char B7 = static_cast<char>(0x80);
    const __m256i bit = _mm256_setr_epi8(B7, 0x40, 0x20, 0x10, B7, 0x40, 0x20, 0x10,
                                         B7, 0x40, 0x20, 0x10, B7, 0x40, 0x20, 0x10,
                                         8, 4, 2, 1, 8, 4, 2, 1, 8, 4, 2, 1, 8, 4, 2, 1);
    const __m256i w0 = _mm256_set1_epi8(1), w1 = _mm256_set1_epi8(2), w2 = _mm256_set1_epi8(4),
                  w3 = _mm256_set1_epi8(planes.fourth ? 8 : 0);
    const __m256i zero = _mm256_setzero_si256();
    const uint8_t* const* p = planes.plane;
    for (int i = from; i < to; i += 4, out += 32) {
        const __m256i index =
            _mm256_or_si256(_mm256_or_si256(lit(p[0] + i, which_byte, bit, w0), lit(p[1] + i, which_byte, bit, w1)),
                            _mm256_or_si256(lit(p[2] + i, which_byte, bit, w2), lit(p[3] + i, which_byte, bit, w3)));
        const __m256i bl = _mm256_shuffle_epi8(tb, index);
        const __m256i gr = _mm256_shuffle_epi8(tg, index);
        const __m256i rd = _mm256_shuffle_epi8(tr, index);
        const __m256i bg_lo = _mm256_unpacklo_epi8(bl, gr), bg_hi = _mm256_unpackhi_epi8(bl, gr);
        const __m256i r0_lo = _mm256_unpacklo_epi8(rd, zero), r0_hi = _mm256_unpackhi_epi8(rd, zero);
        auto* o = reinterpret_cast<__m256i*>(out);
        _mm256_storeu_si256(o + 0, _mm256_unpacklo_epi16(bg_lo, r0_lo));
        _mm256_storeu_si256(o + 1, _mm256_unpackhi_epi16(bg_lo, r0_lo));
        _mm256_storeu_si256(o + 2, _mm256_unpacklo_epi16(bg_hi, r0_hi));
        _mm256_storeu_si256(o + 3, _mm256_unpackhi_epi16(bg_hi, r0_hi));
    }
}

bool has_avx2() {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}
#else
bool has_avx2() { return false; }
#endif

void draw_graphics(const Vram& vram, const Band& band, [[maybe_unused]] Conversion conversion) {
    const size_t pixels = static_cast<size_t>(band.bottom - band.top) * SCREEN_W;
    if (!vram.display_on) {
        std::fill_n(band.out, pixels, BLACK);
        return;
    }
    uint32_t palette[16];
    for (int i = 0; i < 16; ++i) palette[i] = vram.rgb(static_cast<uint8_t>(i));
    const Planes planes = {{vram.planes[0].data(), vram.planes[1].data(), vram.planes[2].data(),
                            vram.planes[3].data()},
                           vram.planes_in_use() == 4};
    // A line is 80 bytes, so a band is a whole number of the vector kernel's 4-byte steps.
    const int from = band.top * LINE_BYTES, to = band.bottom * LINE_BYTES;
#if defined(__x86_64__)
    if (conversion == Conversion::fastest && has_avx2()) return convert_avx2(planes, palette, from, to, band.out);
#endif
    convert_portable(planes, palette, from, to, band.out);
}

// bit_masks[b][k] is all ones when bit 7 - k of b is set: a pattern byte's 8 pixels as
// selects, so that a glyph costs no branch per pixel.
constexpr std::array<std::array<uint32_t, 8>, 256> make_bit_masks() {
    std::array<std::array<uint32_t, 8>, 256> t = {};
    for (int b = 0; b < 256; ++b)
        for (int k = 0; k < 8; ++k) t[b][k] = (b & (0x80 >> k)) ? ~0u : 0u;
    return t;
}
constexpr std::array<std::array<uint32_t, 8>, 256> bit_masks = make_bit_masks();

// Draws the pattern of a CRT BIOS code at a text cell, within the band: its set pixels
// in `ink` and, with Paper, its clear ones in `paper`.
template <bool Paper>
void draw_code(const Machine& m, uint16_t code, int col, int row, const Band& band, uint32_t ink,
               uint32_t paper = 0) {
    const int y0 = std::max(row * CELL_H, band.top), y1 = std::min(row * CELL_H + CELL_H, band.bottom);
    if (y0 >= y1) return;
    uint8_t pattern[34];
    m.crt.read_font(*m.fonts, code, pattern);
    const int bytes = pattern[1];
    const int height = std::min(y1, row * CELL_H + pattern[0] * 8);
    // A cell's left edge is a multiple of 8, so only whole pattern bytes can pass the edge.
    const int left = col * CELL_W;
    const int shown_bytes = std::min(bytes, (SCREEN_W - left) / 8);
    for (int y = y0; y < height; ++y) {
        uint32_t* line = band.row(y) + left;
        const uint8_t* bits = pattern + 2 + (y - row * CELL_H) * bytes;
        for (int b = 0; b < shown_bytes; ++b, line += 8) {
            const auto& set = bit_masks[bits[b]];
            for (int k = 0; k < 8; ++k) line[k] = (ink & set[k]) | ((Paper ? paper : line[k]) & ~set[k]);
        }
    }
}

// The function-key row: ten reverse fields in two groups of five, each showing the
// first six bytes of the key's string as the console's ANK glyphs.
void draw_function_row(const Machine& m, const Band& band) {
    for (int key = 0; key < 10; ++key) {
        const int col = 4 + key * (LABEL_CHARS + 1) + (key >= 5 ? 3 : 0);
        const uint8_t* label = m.console.key_strings.data() + 16 * key;
        for (int i = 0; i < LABEL_CHARS; ++i)
            draw_code<true>(m, static_cast<uint16_t>(0x8000 | (label[i] ? label[i] : ' ')), col + i,
                            FUNCTION_ROW, band, BLACK, WHITE);
    }
}

constexpr uint64_t BLANKS = 0x2020202020202020;

void draw_text_layer(const Machine& m, const Band& band) {
    const TextLayer& text = m.console.text;
    const int rows = text.function_row ? FUNCTION_ROW : TEXT_ROWS;
    const int first = band.top / CELL_H, last = std::min(rows, (band.bottom + CELL_H - 1) / CELL_H);
    RowGlyphs codes;
    for (int row = first; row < last; ++row) {
        text_row_glyphs(text.cells.data() + row * TEXT_COLS, codes);
        for (int col = 0; col < TEXT_COLS; ++col)
            if (const uint16_t code = codes[col]) draw_code<false>(m, code, col, row, band, WHITE);
    }
    if (text.function_row && band.bottom > FUNCTION_ROW * CELL_H) draw_function_row(m, band);
}

// The mouse pointer: an arrow with its tip at the pointer position, white with a black
// edge so that it shows on any colour.
constexpr const char* POINTER[] = {
    "X",
    "XX",
    "X.X",
    "X..X",
    "X...X",
    "X....X",
    "X.....X",
    "X......X",
    "X.......X",
    "X........X",
    "X.....XXXXX",
    "X..X..X",
    "X.X X..X",
    "XX  X..X",
    "X    X..X",
    "     X..X",
    "      XX",
};

static_assert(std::size(POINTER) == POINTER_ROWS);
static_assert(std::char_traits<char>::length(POINTER[10]) == POINTER_COLS);

void draw_pointer(int px, int py, const Band& band) {
    for (int r = 0; r < POINTER_ROWS; ++r) {
        const int y = py + r;
        if (y < band.top || y >= band.bottom) continue;
        for (int c = 0; POINTER[r][c]; ++c) {
            const int x = px + c;
            if (x < 0 || x >= SCREEN_W || POINTER[r][c] == ' ') continue;
            band.row(y)[x] = POINTER[r][c] == 'X' ? BLACK : WHITE;
        }
    }
}

}  // namespace

void text_row_glyphs(const uint8_t* cells, RowGlyphs& codes) {
    codes.fill(0);
    for (int col = 0; col < TEXT_COLS; ++col) {
        // Eight empty cells (each 00h or a blank) are passed over at once.
        uint64_t eight;
        while (col + 8 <= TEXT_COLS && (std::memcpy(&eight, cells + col, 8), (eight | BLANKS) == BLANKS)) col += 8;
        if (col == TEXT_COLS) break;
        const uint8_t c = cells[col];
        if (c == 0 || c == ' ') continue;
        if (text::is_sjis_lead(c) && col + 1 < TEXT_COLS) {
            codes[col] = text::sjis_to_jis(c, cells[col + 1]);
            ++col;
            continue;
        }
        codes[col] = static_cast<uint16_t>(0x8000 | c);
    }
}

bool vector_conversion_available() { return has_avx2(); }

void render_rows(const Machine& m, int top, int bottom, uint32_t* out, bool with_pointer,
                 Conversion conversion) {
    const Band band{out, top, bottom};
    draw_graphics(m.vram, band, conversion);
    if (m.fonts) draw_text_layer(m, band);
    if (with_pointer && m.mouse.shown) draw_pointer(m.mouse.x, m.mouse.y, band);
}

void render_frame(const Machine& m, uint32_t* out, bool with_pointer) {
    render_rows(m, 0, SCREEN_H, out, with_pointer);
}

}  // namespace pc98
