// The save-under store: chunk addresses through the two EMS mapping slots, and the
// copies between the screen and the store, row by row and plane by plane.
#include <cstring>

#include "display/display.h"
#include "platform/pc98.h"
#include "wm/wm.h"

namespace {

// Calls f(row, stored_row) for each pixel row of w from the top, where stored_row is
// the row's first byte in its chunk (mapped into slot 0).
template <typename F>
void for_each_stored_row(Window* w, F f) {
    const int row_bytes = w->cols * plane_count;
    uint8_t* p = nullptr;
    int16_t rows_left = 0;
    int16_t next_chunk = 0;
    for (int16_t row = 0; row < w->height; ++row) {
        if (rows_left == 0) {
            p = save_under_chunk(w, next_chunk++, 0);
            rows_left = w->chunk_rows;
        }
        --rows_left;
        f(row, p);
        p += row_bytes;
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
    const int cols = w->cols;
    for_each_stored_row(w, [&](int16_t row, uint8_t* p) {
        const int off = w->vram_offset + row * 80;
        for (int k = 0; k < plane_count; ++k) std::memcpy(p + k * cols, plane_table[k] + off, cols);
    });
}

void save_under_restore(Window* w) {
    const int cols = w->cols;
    const int s = w->shadow;
    const int b = s / 8;
    for_each_stored_row(w, [&](int16_t row, uint8_t* p) {
        int first = 0;
        int count = cols;
        if (row < s) {
            count = cols - b;                 // top-right corner stays as it is
        } else if (row >= w->height - s) {
            first = b;                        // bottom-left corner stays as it is
            count = cols - b;
        }
        if (count <= 0) return;
        const int off = w->vram_offset + row * 80 + first;
        for (int k = 0; k < plane_count; ++k)
            std::memcpy(plane_table[k] + off, p + k * cols + first, count);
    });
}
