#include "platform/frame.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "platform/machine.h"

namespace pc98 {

namespace {

constexpr uint32_t WHITE = 0xFFFFFF;
constexpr uint32_t BLACK = 0x000000;
constexpr int CELL_W = 8, CELL_H = 16;
constexpr int FUNCTION_ROW = TEXT_ROWS - 1;
constexpr int LABEL_CHARS = 6;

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

// The colour indices of the 8 pixels of plane byte i, as 8 nibbles (the left pixel low).
inline uint32_t pixel_nibbles(const uint8_t* const planes[4], int i, uint32_t plane3_mask) {
    return spread[planes[0][i]] | spread[planes[1][i]] << 1 | spread[planes[2][i]] << 2 |
           (spread[planes[3][i]] << 3 & plane3_mask);
}

void convert_portable(const uint8_t* const planes[4], uint32_t plane3_mask,
                      const uint32_t palette[16], uint32_t* out) {
    std::array<std::array<uint32_t, 2>, 256> pairs;
    for (int i = 0; i < 256; ++i) pairs[i] = {palette[i & 0x0F], palette[i >> 4]};
    for (int i = 0; i < PLANE_BYTES; ++i, out += 8) {
        const uint32_t index = pixel_nibbles(planes, i, plane3_mask);
        for (int k = 0; k < 4; ++k) std::memcpy(out + 2 * k, pairs[(index >> (8 * k)) & 0xFF].data(), 8);
    }
}

#if defined(__x86_64__)
// byte_spread[b] holds bit 7 - k of b in byte k, so the colour indices of the 8 pixels come out
// as the 8 bytes of one 64-bit OR of shifted lookups (the left pixel low).
constexpr std::array<uint64_t, 256> make_bytes() {
    std::array<uint64_t, 256> t = {};
    for (int b = 0; b < 256; ++b)
        for (int k = 0; k < 8; ++k)
            if (b & (0x80 >> k)) t[b] |= uint64_t{1} << (8 * k);
    return t;
}
constexpr std::array<uint64_t, 256> byte_spread = make_bytes();

// The same with AVX2: the 8 indices are widened into the lanes of one register and
// looked up in the palette held in two registers, 8 pixels a store.
__attribute__((target("avx2"))) void convert_avx2(const uint8_t* const planes[4],
                                                  uint32_t plane3_mask,
                                                  const uint32_t palette[16], uint32_t* out) {
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(palette));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(palette + 8));
    const uint8_t* p0 = planes[0];
    const uint8_t* p1 = planes[1];
    const uint8_t* p2 = planes[2];
    const uint8_t* p3 = planes[3];
    const uint64_t mask3 = plane3_mask ? ~uint64_t{0} : 0;
    for (int i = 0; i < PLANE_BYTES; ++i, out += 8) {
        const uint64_t index = byte_spread[p0[i]] | byte_spread[p1[i]] << 1 | byte_spread[p2[i]] << 2 |
                               (byte_spread[p3[i]] << 3 & mask3);
        const __m256i v = _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(static_cast<long long>(index)));
        // Bit 3 of an index moved to the sign bit picks the upper half of the palette.
        const __m256 upper = _mm256_castsi256_ps(_mm256_slli_epi32(v, 28));
        const __m256 rgb = _mm256_blendv_ps(_mm256_castsi256_ps(_mm256_permutevar8x32_epi32(low, v)),
                                            _mm256_castsi256_ps(_mm256_permutevar8x32_epi32(high, v)),
                                            upper);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_castps_si256(rgb));
    }
}
#endif

void draw_graphics(const Vram& vram, uint32_t* out) {
    if (!vram.display_on) {
        std::fill_n(out, SCREEN_W * SCREEN_H, BLACK);
        return;
    }
    uint32_t palette[16];
    for (int i = 0; i < 16; ++i) palette[i] = vram.rgb(static_cast<uint8_t>(i));
    const uint8_t* const planes[4] = {vram.planes[0].data(), vram.planes[1].data(),
                                      vram.planes[2].data(), vram.planes[3].data()};
    const uint32_t plane3_mask = vram.planes_in_use() == 4 ? ~0u : 0u;
#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) return convert_avx2(planes, plane3_mask, palette, out);
#endif
    convert_portable(planes, plane3_mask, palette, out);
}

bool is_lead_byte(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// The JIS X 0208 code of a Shift-JIS pair, 0 when the pair is not one.
uint16_t sjis_to_jis(uint8_t lead, uint8_t trail) {
    if (!is_lead_byte(lead) || trail < 0x40 || trail > 0xFC || trail == 0x7F) return 0;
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

// Draws the pattern of a CRT BIOS code at a text cell: its set pixels in `ink` and,
// when `paper` is given, its clear ones in that colour.
void draw_code(const Machine& m, uint16_t code, int col, int row, uint32_t* out, uint32_t ink,
               const uint32_t* paper = nullptr) {
    uint8_t pattern[34];
    m.crt.read_font(*m.fonts, code, pattern);
    const int bytes = pattern[1];
    const int width = bytes * 8, height = pattern[0] * 8;
    for (int r = 0; r < height && r < CELL_H; ++r) {
        uint32_t* line = out + (row * CELL_H + r) * SCREEN_W + col * CELL_W;
        const uint8_t* bits = pattern + 2 + r * bytes;
        for (int x = 0; x < width && col * CELL_W + x < SCREEN_W; ++x) {
            if (bits[x >> 3] & (0x80 >> (x & 7)))
                line[x] = ink;
            else if (paper)
                line[x] = *paper;
        }
    }
}

// The function-key row: ten reverse fields in two groups of five, each showing the
// first six bytes of the key's string as the console's ANK glyphs.
void draw_function_row(const Machine& m, uint32_t* out) {
    const uint32_t paper = WHITE;
    for (int key = 0; key < 10; ++key) {
        const int col = 4 + key * (LABEL_CHARS + 1) + (key >= 5 ? 3 : 0);
        const uint8_t* label = m.console.key_strings.data() + 16 * key;
        for (int i = 0; i < LABEL_CHARS; ++i)
            draw_code(m, static_cast<uint16_t>(0x8000 | (label[i] ? label[i] : ' ')), col + i,
                      FUNCTION_ROW, out, BLACK, &paper);
    }
}

void draw_text_layer(const Machine& m, uint32_t* out) {
    const TextLayer& text = m.console.text;
    const int rows = text.function_row ? FUNCTION_ROW : TEXT_ROWS;
    for (int row = 0; row < rows; ++row) {
        const uint8_t* cells = text.cells.data() + row * TEXT_COLS;
        for (int col = 0; col < TEXT_COLS; ++col) {
            const uint8_t c = cells[col];
            if (c == 0 || c == ' ') continue;
            if (is_lead_byte(c) && col + 1 < TEXT_COLS) {
                if (const uint16_t jis = sjis_to_jis(c, cells[col + 1])) draw_code(m, jis, col, row, out, WHITE);
                ++col;
                continue;
            }
            draw_code(m, static_cast<uint16_t>(0x8000 | c), col, row, out, WHITE);
        }
    }
    if (text.function_row) draw_function_row(m, out);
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

void draw_pointer(int px, int py, uint32_t* out) {
    for (int r = 0; r < static_cast<int>(std::size(POINTER)); ++r) {
        const int y = py + r;
        if (y < 0 || y >= SCREEN_H) continue;
        for (int c = 0; POINTER[r][c]; ++c) {
            const int x = px + c;
            if (x < 0 || x >= SCREEN_W || POINTER[r][c] == ' ') continue;
            out[y * SCREEN_W + x] = POINTER[r][c] == 'X' ? BLACK : WHITE;
        }
    }
}

}  // namespace

void render_frame(const Machine& m, uint32_t* out, bool with_pointer) {
    draw_graphics(m.vram, out);
    if (m.fonts) draw_text_layer(m, out);
    if (with_pointer && m.mouse.shown) draw_pointer(m.mouse.x, m.mouse.y, out);
}

}  // namespace pc98
