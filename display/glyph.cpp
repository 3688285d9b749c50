// The single-byte font and glyph rendering: load_font fills font_buffer from a file or
// from the font ROM; put_char pairs Shift-JIS bytes (one pending lead byte for the whole
// system) and keeps a window's text position; draw_glyph fetches a glyph from the 8x16
// font or the kanji ROM, applies bold, wide, tall and underline, and writes it opaquely
// into the planes in the writer's colours, upright or slanted.
#include <cstring>

#include "display/display.h"
#include "text/sjis.h"

namespace {

// Each pixel also set where its right-hand neighbour is set, across byte seams.
void embolden(uint8_t* glyph, int row_bytes, int height) {
    for (int r = 0; r < height; ++r) {
        uint8_t* row = glyph + r * row_bytes;
        uint8_t carry = 0;
        for (int k = row_bytes - 1; k >= 0; --k) {
            const uint8_t b = row[k];
            const uint8_t nb = uint8_t(b | (b << 1) | (carry >> 7));
            carry = nb & 0x80;
            row[k] = nb;
        }
    }
}

// Every byte becomes two with each bit doubled; working from the end keeps it in place.
void widen(uint8_t* glyph, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) {
        const uint8_t b = glyph[i];
        glyph[2 * i] = double_bits[b >> 4];
        glyph[2 * i + 1] = double_bits[b & 0x0F];
    }
}

// Every row twice; working from the bottom up keeps it in place.
void heighten(uint8_t* glyph, int row_bytes, int height) {
    for (int r = 2 * height - 1; r >= 0; --r)
        std::memmove(glyph + r * row_bytes, glyph + (r / 2) * row_bytes, size_t(row_bytes));
}

// Set glyph pixels take the foreground, clear ones the background.
inline uint8_t colour_byte(uint8_t m, uint8_t fm, uint8_t bm) {
    return uint8_t((fm & m) | (bm & ~m));
}

}  // namespace

const uint8_t double_bits[16] = {0x00, 0x03, 0x0C, 0x0F, 0x30, 0x33, 0x3C, 0x3F,
                                 0xC0, 0xC3, 0xCC, 0xCF, 0xF0, 0xF3, 0xFC, 0xFF};

void put_char(Window* w, uint8_t c) {
    const int16_t step = int16_t((w->attr & ATTR_WIDE) + 1);
    const int16_t x = w->cur_x;
    const int16_t y = w->cur_y;
    text_fg = w->fg;
    text_bg = w->bg;
    if (pending_lead != 0) {
        w->cur_x = int16_t(w->cur_x + 2 * step * w->cell_w);
        draw_glyph(x, y, text::sjis_to_jis(pending_lead, c), w->attr);
        pending_lead = 0;
    } else if (text::is_sjis_lead(c)) {
        pending_lead = c;
    } else if (c == 0x08) {
        w->cur_x = int16_t(w->cur_x - step * w->cell_w);
    } else {
        w->cur_x = int16_t(w->cur_x + step * w->cell_w);
        draw_glyph(x, y, c, w->attr);
    }
}

void draw_glyph(int16_t x, int16_t y, uint16_t code, uint16_t attr) {
    uint8_t glyph[256];
    int width = 8;
    int height = 16;
    if (code >= 0x100) {
        uint8_t pattern[34] = {};
        pc98::crt_read_font(code, pattern);
        width = pattern[1] * 8;
        height = pattern[0] * 8;
        // Never more than the 32 pattern bytes the read can return.
        if (width <= 0 || width > 16) width = 16;
        if (height * (width / 8) > 32) height = 32 / (width / 8);
        std::memcpy(glyph, pattern + 2, size_t(width / 8 * height));
    } else {
        std::memcpy(glyph, font_buffer + 16 * code, 16);
    }

    if (attr & ATTR_BOLD) embolden(glyph, width / 8, height);
    if (attr & ATTR_WIDE) {
        widen(glyph, width / 8 * height);
        width *= 2;
    }
    if (attr & ATTR_TALL) {
        heighten(glyph, width / 8, height);
        height *= 2;
    }
    const int n = width / 8;
    if (attr & ATTR_UNDERLINE) std::memset(glyph + (height - 1) * n, 0xFF, size_t(n));

    // Offsets wrap at 64 KB as the segment does.
    const uint16_t offset = uint16_t(80 * y + x / 8);
    for (int p = 0; p < plane_count; ++p) {
        uint8_t* plane = plane_table[p];
        const uint8_t fm = (text_fg & (1 << p)) ? 0xFF : 0x00;
        const uint8_t bm = (text_bg & (1 << p)) ? 0xFF : 0x00;
        for (int r = 0; r < height; ++r) {
            const uint8_t* g = glyph + r * n;
            if (!(attr & ATTR_SLANT)) {
                const uint16_t row = uint16_t(offset + 80 * r);
                for (int k = 0; k < n; ++k)
                    plane[uint16_t(row + k)] = colour_byte(g[k], fm, bm);
                continue;
            }
            const int shift = (height - 1 - r) / 4;
            const int q = shift / 8;
            const int s = shift % 8;
            const uint16_t a = uint16_t(offset + 80 * r + q);
            const uint8_t keep = uint8_t(~(0xFF >> s));   // the left s pixels
            uint8_t& first = plane[a];
            first = uint8_t((first & keep) | (colour_byte(uint8_t(g[0] >> s), fm, bm) & ~keep));
            for (int k = 1; k < n; ++k)
                plane[uint16_t(a + k)] =
                    colour_byte(uint8_t((g[k] >> s) | (g[k - 1] << (8 - s))), fm, bm);
            if (s != 0) {
                uint8_t& last = plane[uint16_t(a + n)];
                last = uint8_t((last & ~keep) |
                               (colour_byte(uint8_t(g[n - 1] << (8 - s)), fm, bm) & keep));
            }
        }
    }
}

void load_font(const char* font_name) {
    if (font_name != nullptr) {
        int16_t file = pc98::dos_open(font_name, pc98::OpenMode::read);
        if (file >= 0) {
            // Whole 16-byte records only; glyphs beyond the end of a short file stay blank.
            uint8_t data[sizeof font_buffer];
            size_t got = 0;
            while (got < sizeof data) {
                int32_t n = pc98::dos_read(file, data + got, uint16_t(sizeof data - got));
                if (n <= 0) break;
                got += size_t(n);
            }
            pc98::dos_close(file);
            size_t whole = got / 16 * 16;
            std::memcpy(font_buffer, data, whole);
            std::memset(font_buffer + whole, 0, sizeof font_buffer - whole);
            return;
        }
    }
    for (int c = 0; c < 256; ++c) {
        uint8_t pattern[34];
        pc98::crt_read_font(uint16_t(0x8000 + c), pattern);
        std::memcpy(font_buffer + 16 * c, pattern + 2, 16);
    }
}
