// The save-under store: chunk addresses through the two EMS mapping slots, and the
// copies between the screen and the store, row by row and plane by plane.
#include <algorithm>
#include <cstring>

#include "display/display.h"
#include "platform/pc98.h"
#include "wm/wm.h"

namespace {

// Calls f(first_row, row_count, stored_row) for each chunk of w from the top, where
// stored_row is the first byte of the chunk's first row (mapped into slot 0): one
// mapping call per chunk, the rows of a chunk lying row_bytes apart.
template <typename F>
void for_each_chunk(Window* w, F f) {
    int16_t next_chunk = 0;
    for (int row = 0; row < w->height; row += w->chunk_rows) {
        uint8_t* p = save_under_chunk(w, next_chunk++, 0);
        f(row, std::min<int>(w->chunk_rows, w->height - row), p);
    }
}

// A copy of one plane row, inline: a library call per row of a few dozen bytes costs
// about as much again as the copy itself. Blocks of 16 bytes, the last one overlapping
// the one before it; the two areas never overlap each other (screen and store).
void copy_row(uint8_t* to, const uint8_t* from, size_t n) {
    if (n >= 16) {
        for (size_t j = 0; j + 16 < n; j += 16) std::memcpy(to + j, from + j, 16);
        std::memcpy(to + n - 16, from + n - 16, 16);
    } else if (n >= 8) {
        std::memcpy(to, from, 8);
        std::memcpy(to + n - 8, from + n - 8, 8);
    } else {
        for (size_t j = 0; j < n; ++j) to[j] = from[j];
    }
}

// Copies `count` bytes of each plane row for rows [from, to) of a chunk whose first
// row is `chunk_row`, starting `first` bytes into the row; to_screen picks the way.
void copy_rows(const Window* w, uint8_t* chunk, int chunk_row, int from, int to, int first,
               int count, bool to_screen) {
    if (count <= 0) return;
    const int cols = w->cols;
    const int planes = plane_count;
    const size_t row_bytes = size_t(cols) * size_t(planes);
    uint8_t* const* const table = plane_table;
    const size_t off = size_t(w->vram_offset) + size_t(from) * 80 + size_t(first);
    uint8_t* stored = chunk + size_t(from - chunk_row) * row_bytes + size_t(first);
    for (int row = from; row < to; ++row, stored += row_bytes) {
        const size_t line = off + size_t(row - from) * 80;
        for (int k = 0; k < planes; ++k) {
            if (to_screen)
                copy_row(table[k] + line, stored + k * cols, size_t(count));
            else
                copy_row(stored + k * cols, table[k] + line, size_t(count));
        }
    }
}

}  // namespace

uint8_t* save_under_chunk(Window* w, int16_t i, int16_t slot) {
    if (w->in_ems == 0) return w->chunks[i];
    pc98::ems_map(static_cast<uint8_t>(ems_page_table[slot][1]), static_cast<uint16_t>(i),
                  w->ems_handle);
    return pc98::segment(ems_page_table[slot][0]);
}

void save_under_capture(Window* w) {
    for_each_chunk(w, [&](int row, int rows, uint8_t* p) {
        copy_rows(w, p, row, row, row + rows, 0, w->cols, false);
    });
}

void save_under_restore(Window* w) {
    const int cols = w->cols;
    const int s = w->shadow;
    const int b = s / 8;
    const int bottom = w->height - s;
    for_each_chunk(w, [&](int row, int rows, uint8_t* p) {
        const int end = row + rows;
        // The top s rows leave their top-right corner as it is, the bottom s rows their
        // bottom-left corner; the rows between are copied whole.
        const int top_end = std::min(end, s);
        const int middle_from = std::max(row, s);
        const int middle_end = std::min(end, bottom);
        const int bottom_from = std::max(row, std::max(bottom, s));
        if (row < top_end) copy_rows(w, p, row, row, top_end, 0, cols - b, true);
        if (middle_from < middle_end) copy_rows(w, p, row, middle_from, middle_end, 0, cols, true);
        if (bottom_from < end) copy_rows(w, p, row, bottom_from, end, b, cols - b, true);
    });
}
