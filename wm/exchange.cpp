// Raising and closing covered windows without redrawing: for every byte where a window
// above overlaps the window taken out, the save-under of the window above, the save-under
// of the window itself and a temporary image of the screen exchange their bytes. A done
// map keeps each byte to one exchange, with the lowest window above that covers it.
#include <algorithm>
#include <cstring>

#include "display/display.h"
#include "platform/pc98.h"
#include "wm/copy.h"
#include "wm/wm.h"

namespace {

// The end of the run of map bytes equal to `value` (0 or 1) that starts at `from`, at most
// `n`: eight bytes are compared at a time, and the first that differs is found by
// counting the trailing zeros of the difference.
int run_end(const uint8_t* map, int from, int n, uint8_t value) {
    const uint64_t all = value * uint64_t{0x0101010101010101};
    int j = from;
    for (; j + 8 <= n; j += 8) {
        uint64_t eight;
        std::memcpy(&eight, map + j, 8);
        if (const uint64_t differ = eight ^ all) return j + __builtin_ctzll(differ) / 8;
    }
    while (j < n && map[j] == value) ++j;
    return j;
}

}  // namespace

void window_raise(Window* w) {
    if (window_stack == w) return;
    Window* image = window_take_out(w);
    if (image == nullptr) return;
    save_under_restore(image);
    window_release(image);
    window_push(w);
}

Window* window_take_out(Window* w) {
    const size_t map_bytes = size_t(w->height) * size_t(w->cols);
    auto* map = static_cast<uint8_t*>(pc98::dos_alloc(map_bytes));
    if (map == nullptr) return nullptr;
    std::memset(map, 0, map_bytes);
    Window* image = window_create(w->x, w->y, w->cols, w->rows, w->cell_w, w->cell_h,
                                  w->title_h, w->shadow, 0);
    if (image == nullptr) {
        pc98::dos_free(map);
        return nullptr;
    }
    save_under_capture(image);
    const int16_t ok = exchange_above(w, image, map);
    pc98::dos_free(map);
    if (ok == 0) {
        window_release(image);
        return nullptr;
    }
    return image;
}

int16_t exchange_above(Window* w, Window* image, uint8_t* map) {
    Window* p = window_pop();
    if (p == nullptr) return 0;
    if (p == w) return 1;
    if (exchange_above(w, image, map) == 0) {
        window_push(p);
        return 0;
    }

    // Each rectangle is one part of w (body, right strip, bottom strip) met with one
    // part of p; the transparent corners belong to no part.
    const int ax1 = w->x, ay1 = w->y, ax2 = w->x + w->width, ay2 = w->y + w->height;
    const int as = w->shadow;
    const int bx1 = p->x, by1 = p->y, bx2 = p->x + p->width, by2 = p->y + p->height;
    const int bs = p->shadow;
    const int rects[9][4] = {
        {std::max(ax1, bx1), std::max(ay1, by1), std::min(ax2 - as, bx2 - bs),
         std::min(ay2 - as, by2 - bs)},
        {std::max(bx2 - bs, ax1), std::max(by1 + bs, ay1), std::min(ax2 - as, bx2),
         std::min(ay2 - as, by2)},
        {std::max(bx1 + bs, ax1), std::max(by2 - bs, ay1), std::min(ax2 - as, bx2),
         std::min(ay2 - as, by2)},
        {std::max(ax2 - as, bx1), std::max(ay1 + as, by1), std::min(bx2 - bs, ax2),
         std::min(by2 - bs, ay2)},
        {std::max(ax2 - as, bx2 - bs), std::max(ay1 + as, by1 + bs), std::min(ax2, bx2),
         std::min(ay2, by2)},
        {std::max(ax2 - as, bx1 + bs), std::max(ay1 + as, by2 - bs), std::min(ax2, bx2),
         std::min(ay2, by2)},
        {std::max(ax1 + as, bx1), std::max(ay2 - as, by1), std::min(bx2 - bs, ax2),
         std::min(by2 - bs, ay2)},
        {std::max(ax1 + as, bx2 - bs), std::max(ay2 - as, by1 + bs), std::min(ax2, bx2),
         std::min(ay2, by2)},
        {std::max(ax1 + as, bx1 + bs), std::max(ay2 - as, by2 - bs), std::min(ax2, bx2),
         std::min(ay2, by2)},
    };
    for (const auto& r : rects) {
        exchange_rect(w, image, p, map, static_cast<int16_t>(r[0]), static_cast<int16_t>(r[1]),
                      static_cast<int16_t>(r[2]), static_cast<int16_t>(r[3]));
    }
    window_push(p);
    return 1;
}

WM_COPY_CLONES void exchange_rect(Window* w, Window* image, Window* p, uint8_t* map, int16_t x1,
                   int16_t y1, int16_t x2, int16_t y2) {
    if (x1 >= x2 || y1 >= y2) return;
    const int planes = plane_count;
    const int cw = w->cols;
    const int cp = p->cols;
    const int c1 = x1 / 8;
    const int n = x2 / 8 - c1;

    const int rw = y1 - w->y;
    int16_t iw = static_cast<int16_t>(rw / w->chunk_rows);
    int kw = rw % w->chunk_rows;
    const int bw = c1 - w->x / 8;
    const int rp = y1 - p->y;
    int16_t ip = static_cast<int16_t>(rp / p->chunk_rows);
    int kp = rp % p->chunk_rows;
    const int bp = c1 - p->x / 8;

    uint8_t* W = save_under_chunk(w, iw, 0) + kw * cw * planes + bw;
    uint8_t* I = image->chunks[iw] + kw * cw * planes + bw;
    uint8_t* Q = save_under_chunk(p, ip, 1) + kp * cp * planes + bp;

    for (int y = y1; y < y2; ++y) {
        uint8_t* row_map = map + (y - w->y) * cw + bw;
        // Runs of bytes not yet exchanged are rotated plane by plane as whole runs.
        for (int j = 0; j < n;) {
            j = run_end(row_map, j, n, 1);
            if (j == n) break;
            const int end = run_end(row_map, j, n, 0);
            for (int k = 0; k < planes; ++k)
                wm_copy::rotate_row(Q + k * cp + j, W + k * cw + j, I + k * cw + j, end - j);
            std::memset(row_map + j, 1, size_t(end - j));
            j = end;
        }
        if (y + 1 == y2) break;
        if (++kw == w->chunk_rows) {
            ++iw;
            W = save_under_chunk(w, iw, 0) + bw;
            I = image->chunks[iw] + bw;
            kw = 0;
        } else {
            W += cw * planes;
            I += cw * planes;
        }
        if (++kp == p->chunk_rows) {
            ++ip;
            Q = save_under_chunk(p, ip, 1) + bp;
            kp = 0;
        } else {
            Q += cp * planes;
        }
    }
}
