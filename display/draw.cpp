// tile_fill, which writes a 16-pixel-wide tile straight into the planes, anchored to
// the screen so that adjacent fills join (lines, boxes and paint go through the LIO,
// in lio.cpp).
#include <cstring>

#include "display/display.h"
#include "pc98/vram.h"

namespace {

// The word of a plane at a byte offset; offsets wrap at 64 KB as the segment does.
inline void merge_word(uint8_t* plane, uint16_t offset, const uint8_t* tile_word,
                       uint8_t mask_left, uint8_t mask_right) {
    uint8_t& left = plane[offset];
    uint8_t& right = plane[uint16_t(offset + 1)];
    left = uint8_t((left & ~mask_left) | (tile_word[0] & mask_left));
    right = uint8_t((right & ~mask_right) | (tile_word[1] & mask_right));
}

}  // namespace

// Entry n: pixels n to 15 of a 16-pixel word.
const uint8_t edge_masks[16][2] = {
    {0xFF, 0xFF}, {0x7F, 0xFF}, {0x3F, 0xFF}, {0x1F, 0xFF}, {0x0F, 0xFF}, {0x07, 0xFF},
    {0x03, 0xFF}, {0x01, 0xFF}, {0x00, 0xFF}, {0x00, 0x7F}, {0x00, 0x3F}, {0x00, 0x1F},
    {0x00, 0x0F}, {0x00, 0x07}, {0x00, 0x03}, {0x00, 0x01},
};

void tile_fill(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t tile_words,
               const uint8_t* tile) {
    const int planes = plane_count;
    const int rows = tile_words / planes;
    if (rows <= 0) return;   // a tile shorter than one row has nothing to repeat

    const int a = x1 / 16;
    const int b = x2 / 16;
    // Bounds lie within the screen; the masks and tile rows are taken so that even
    // bounds outside it cannot reach beyond the tables.
    const uint8_t* left_mask = edge_masks[x1 & 15];
    const uint16_t right16 = uint16_t(0xFFFF << (15 - (x2 & 15)));
    const uint8_t right_mask[2] = {uint8_t(right16 >> 8), uint8_t(right16)};

    auto tile_word = [&](int y, int p) {
        const int r = (y % rows + rows) % rows;
        return tile + 2 * (r * planes + p);
    };
    auto word_offset = [](int y, int c) { return uint16_t(80 * y + 2 * c); };

    if (a == b) {
        const uint8_t m0 = left_mask[0] & right_mask[0];
        const uint8_t m1 = left_mask[1] & right_mask[1];
        for (int y = y1; y <= y2; ++y)
            for (int p = 0; p < planes; ++p)
                merge_word(plane_table[p], word_offset(y, a), tile_word(y, p), m0, m1);
        return;
    }

    const bool left_partial = (x1 & 15) != 0;
    const bool right_partial = (x2 & 15) != 15;
    if (left_partial)
        for (int y = y1; y <= y2; ++y)
            for (int p = 0; p < planes; ++p)
                merge_word(plane_table[p], word_offset(y, a), tile_word(y, p),
                           left_mask[0], left_mask[1]);

    const int first = left_partial ? a + 1 : a;
    const int last = right_partial ? b - 1 : b;
    if (first <= last)
        for (int y = y1; y <= y2; ++y)
            for (int p = 0; p < planes; ++p) {
                const uint8_t* word = tile_word(y, p);
                const uint16_t start = word_offset(y, first);
                const int bytes = 2 * (last - first + 1);
                uint8_t* plane = plane_table[p];
                if (start + bytes <= pc98::PLANE_BACKING) {   // one run, no wrap: the fast path
                    const uint8_t left = word[0], right = word[1];
                    uint8_t* out = plane + start;
                    for (int i = 0; i < bytes; i += 2) {
                        out[i] = left;
                        out[i + 1] = right;
                    }
                } else {
                    for (int i = 0; i < bytes; ++i) plane[uint16_t(start + i)] = word[i & 1];
                }
            }

    if (right_partial)
        for (int y = y1; y <= y2; ++y)
            for (int p = 0; p < planes; ++p)
                merge_word(plane_table[p], word_offset(y, b), tile_word(y, p),
                           right_mask[0], right_mask[1]);
}
