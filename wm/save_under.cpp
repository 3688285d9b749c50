// The save-under store: chunk addresses through the two EMS mapping slots, and the
// copies between the screen and the store, a chunk at a time and within it plane by
// plane, each row moved by a copy sized at run time.
#include <algorithm>

#include "display/display.h"
#include "pc98/pc98.h"
#include "wm/copy.h"
#include "wm/wm.h"

namespace {

constexpr int LINE_BYTES = 80;

}  // namespace

uint8_t* save_under_chunk(Window* w, int16_t i, int16_t slot) {
    if (w->in_ems == 0) return w->chunks[i];
    pc98::ems_map(static_cast<uint8_t>(ems_page_table[slot][1]), static_cast<uint16_t>(i),
                  w->ems_handle);
    return pc98::segment(ems_page_table[slot][0]);
}

WM_COPY_CLONES void save_under_capture(Window* w) {
    const int cols = w->cols;
    const int row_bytes = cols * plane_count;
    // A chunk at a time, mapped into slot 0; its rows are first_row .. first_row + rows - 1.
    int16_t i = 0;
    for (int first_row = 0; first_row < w->height; first_row += w->chunk_rows, ++i) {
        uint8_t* chunk = save_under_chunk(w, i, 0);
        const int rows = std::min<int>(w->chunk_rows, w->height - first_row);
        for (int k = 0; k < plane_count; ++k)
            wm_copy::copy_rows(chunk + k * cols, row_bytes,
                               plane_table[k] + w->vram_offset + first_row * LINE_BYTES,
                               LINE_BYTES, rows, cols);
    }
}

WM_COPY_CLONES void save_under_restore(Window* w) {
    const int cols = w->cols;
    const int row_bytes = cols * plane_count;
    const int s = w->shadow;
    const int b = s / 8;
    // The rows in three bands: the top s rows leave the top-right corner as it is, the
    // bottom s rows (below the top band) the bottom-left corner.
    struct RowBand {
        int from, to, first, count;
    };
    const RowBand bands[3] = {{0, std::min<int>(s, w->height), 0, cols - b},
                              {s, w->height - s, 0, cols},
                              {std::max<int>(s, w->height - s), w->height, b, cols - b}};
    int16_t i = 0;
    for (int first_row = 0; first_row < w->height; first_row += w->chunk_rows, ++i) {
        uint8_t* chunk = save_under_chunk(w, i, 0);
        const int rows = std::min<int>(w->chunk_rows, w->height - first_row);
        for (const RowBand& band : bands) {
            const int from = std::max(band.from, first_row), to = std::min(band.to, first_row + rows);
            if (from >= to || band.count <= 0) continue;
            for (int k = 0; k < plane_count; ++k)
                wm_copy::copy_rows(plane_table[k] + w->vram_offset + from * LINE_BYTES + band.first,
                                   LINE_BYTES,
                                   chunk + (from - first_row) * row_bytes + k * cols + band.first,
                                   row_bytes, to - from, band.count);
        }
    }
}
