// Raising and closing covered windows without redrawing: for every byte where a window
// above overlaps the window taken out, the save-under of the window above, the save-under
// of the window itself and an image of the window exchange their bytes, each byte with
// the lowest window above that covers it. A raise exchanges straight with the screen,
// which is where its image would go at once.
//
// Which window a byte goes with follows from the rectangles alone: in each pixel row a
// window's parts (body, right strip, bottom strip) make one run of byte columns, its
// transparent corners left out, so the rows of w fall into bands in which every run stays
// the same, and within a band each window above takes the columns of its run that no
// lower one has taken, as a done map filled lowest window first would have them. The
// windows above go one after another, each over the rows where what it takes stays the
// same in tiles that stay within one chunk of every store.
#include <algorithm>

#include "display/display.h"
#include "pc98/pc98.h"
#include "wm/copy.h"
#include "wm/wm.h"

namespace {

// 128 byte columns of w's rectangle as bits (the screen is 80 wide; a wider window goes
// 128 columns at a time).
__extension__ typedef unsigned __int128 Mask;
constexpr int MASK_COLUMNS = 128;

// Columns from .. to - 1 of the 128 as bits, those outside them left out.
Mask column_bits(int from, int to) {
    from = std::max(from, 0);
    to = std::min(to, MASK_COLUMNS);
    if (from >= to) return 0;
    const Mask below_to = to == MASK_COLUMNS ? ~Mask{0} : (Mask{1} << to) - 1;
    return below_to & ~((Mask{1} << from) - 1);
}

// The lowest bit set in m, MASK_COLUMNS when none is.
int lowest_bit(Mask m) {
    const auto lo = static_cast<uint64_t>(m), hi = static_cast<uint64_t>(m >> 64);
    return lo != 0 ? __builtin_ctzll(lo) : hi != 0 ? 64 + __builtin_ctzll(hi) : MASK_COLUMNS;
}

// A window above w, in a list from the lowest up, its records on the stack of
// exchange_above's recursion.
struct Above {
    Window* p;
    Above* higher;
};

// The pixel columns [from, to) of a window's parts in one of its rows.
struct Columns {
    int from, to;
};

Columns part_columns(const Window& v, int y) {
    const int s = v.shadow;
    return {v.x + (y >= v.y + v.height - s ? s : 0), v.x + v.width - (y < v.y + s ? s : 0)};
}

bool has_row(const Window& v, int y) { return y >= v.y && y < v.y + v.height; }

// The first row after y where a run of v's parts starts, ends or changes; `limit` when none
// comes before it.
int next_edge(const Window& v, int y, int limit) {
    for (const int edge : {int(v.y), v.y + v.shadow, v.y + v.height - v.shadow, v.y + v.height})
        if (edge > y && edge < limit) limit = edge;
    return limit;
}

// The chunks the two mapping slots show, so that a chunk already shown is not mapped
// again; nothing else maps them while an exchange runs.
struct Slots {
    const Window* window[2] = {};
    int16_t chunk[2] = {};
    uint8_t* address[2] = {};

    uint8_t* chunk_of(Window* v, int16_t i, int16_t slot) {
        if (v->in_ems == 0) return v->chunks[i];
        if (window[slot] != v || chunk[slot] != i) {
            window[slot] = v;
            chunk[slot] = i;
            address[slot] = save_under_chunk(v, i, slot);
        }
        return address[slot];
    }
};

// Where rows of a store lie: plane k of the r-th row at plane[k] + r x step, `rows` rows
// to the end of the chunk they are in.
struct Rows {
    uint8_t* plane[4];
    ptrdiff_t step;
    int rows;
};

// A window's save-under from a row on, from byte column `byte` on, followed chunk by
// chunk (a chunk fetched through its slot) as the tiles take its rows; the row is
// divided into chunk and row within it once.
struct Cursor {
    Window* v;
    int16_t slot;
    int byte;
    int16_t chunk;
    int within;

    Cursor(Window* window, int16_t s, int row, int b)
        : v(window), slot(s), byte(b), chunk(static_cast<int16_t>(row / window->chunk_rows)),
          within(row % window->chunk_rows) {}

    Rows rows(Slots& slots) const {
        Rows at;
        at.step = v->cols * plane_count;
        at.rows = v->chunk_rows - within;
        uint8_t* first = slots.chunk_of(v, chunk, slot) + within * at.step + byte;
        for (int k = 0; k < plane_count; ++k) at.plane[k] = first + k * v->cols;
        return at;
    }
    // Past n rows, no more than are left in the chunk.
    void advance(int n) {
        within += n;
        if (within == v->chunk_rows) {
            ++chunk;
            within = 0;
        }
    }
};

Rows screen_rows(int y, int c) {
    Rows at;
    at.step = 80;
    at.rows = 0x7FFF;
    for (int k = 0; k < plane_count; ++k) at.plane[k] = plane_table[k] + y * 80 + c;
    return at;
}

// The mapping slots as the exchange of w with p, made rectangle by rectangle for each
// pair of parts (body with body, body with right strip, ... bottom strip with bottom
// strip, in that order), would leave them: the chunks of w and of p that hold the last
// row of the last rectangle that is not empty. Nothing when all are.
void map_as_rectangles_leave(Window* w, Window* p) {
    const int ax1 = w->x, ay1 = w->y, ax2 = w->x + w->width, ay2 = w->y + w->height;
    const int as = w->shadow;
    const int bx1 = p->x, by1 = p->y, bx2 = p->x + p->width, by2 = p->y + p->height;
    const int bs = p->shadow;
    using std::max, std::min;
    const int rects[9][4] = {
        {max(ax1, bx1), max(ay1, by1), min(ax2 - as, bx2 - bs), min(ay2 - as, by2 - bs)},
        {max(bx2 - bs, ax1), max(by1 + bs, ay1), min(ax2 - as, bx2), min(ay2 - as, by2)},
        {max(bx1 + bs, ax1), max(by2 - bs, ay1), min(ax2 - as, bx2), min(ay2 - as, by2)},
        {max(ax2 - as, bx1), max(ay1 + as, by1), min(bx2 - bs, ax2), min(by2 - bs, ay2)},
        {max(ax2 - as, bx2 - bs), max(ay1 + as, by1 + bs), min(ax2, bx2), min(ay2, by2)},
        {max(ax2 - as, bx1 + bs), max(ay1 + as, by2 - bs), min(ax2, bx2), min(ay2, by2)},
        {max(ax1 + as, bx1), max(ay2 - as, by1), min(bx2 - bs, ax2), min(by2 - bs, ay2)},
        {max(ax1 + as, bx2 - bs), max(ay2 - as, by1 + bs), min(ax2, bx2), min(ay2, by2)},
        {max(ax1 + as, bx1 + bs), max(ay2 - as, by2 - bs), min(ax2, bx2), min(ay2, by2)},
    };
    for (int i = 8; i >= 0; --i) {
        const int* r = rects[i];
        if (r[0] >= r[2] || r[1] >= r[3]) continue;
        save_under_chunk(w, static_cast<int16_t>((r[3] - 1 - w->y) / w->chunk_rows), 0);
        save_under_chunk(p, static_cast<int16_t>((r[3] - 1 - p->y) / p->chunk_rows), 1);
        return;
    }
}

// The columns (of the 128 from c0) that window a takes in row y: those where its parts
// meet w's that no lower window above has taken.
Mask fresh_columns(const Window& w, const Above* lowest, const Above* a, int y, int c0) {
    const int wb = w.x / 8;
    const Columns wc = part_columns(w, y);
    const auto met = [&](const Window& p) -> Mask {
        if (!has_row(p, y)) return 0;
        const Columns pc = part_columns(p, y);
        return column_bits(std::max(wc.from, pc.from) / 8 - wb - c0,
                           std::min(wc.to, pc.to) / 8 - wb - c0);
    };
    Mask taken = 0;
    for (const Above* b = lowest; b != a; b = b->higher) taken |= met(*b->p);
    return met(*a->p) & ~taken;
}

// The first row after y where what a takes may change: an edge of w, of a or of a lower
// window above; `limit` when none comes before it.
int next_change(const Window& w, const Above* lowest, const Above* a, int y, int limit) {
    limit = next_edge(w, y, limit);
    for (const Above* b = lowest; b != a->higher; b = b->higher)
        limit = next_edge(*b->p, y, limit);
    return limit;
}

// The exchange of w with every window above it, `lowest` first in the list, the third
// party the image (conventional: no mapping) or the screen. w's save-under goes through
// slot 0, the windows' above through slot 1. The bytes each window above takes are
// apart from those of every other, so the windows go one after another: each maps its
// chunks once, and the rows where what it takes stays the same go as one stretch, cut
// only where a chunk of a store ends.
WM_COPY_CLONES void exchange_with(Window* w, Window* image, Above* lowest) {
    Slots slots;
    const int wb = w->x / 8;
    for (const Above* a = lowest; a != nullptr; a = a->higher) {
        Window* p = a->p;
        const int first = std::max<int>(w->y, p->y);
        const int end = std::min(w->y + w->height, p->y + p->height);
        for (int c0 = 0; c0 < w->cols; c0 += MASK_COLUMNS) {
            for (int y = first; y < end;) {
                const Mask fresh = fresh_columns(*w, lowest, a, y, c0);
                int stretch_end = next_change(*w, lowest, a, y, end);
                while (stretch_end < end &&
                       fresh_columns(*w, lowest, a, stretch_end, c0) == fresh)
                    stretch_end = next_change(*w, lowest, a, stretch_end, end);
                if (fresh != 0) {
                    // The stretch in tiles, each within one chunk of every store it touches.
                    // w's byte column b is column b + wb - p.x / 8 of p; the image has w's rows.
                    Cursor wc(w, 0, y - w->y, c0), qc(p, 1, y - p->y, c0 + wb - p->x / 8);
                    Cursor ic(image != nullptr ? image : w, 0, y - w->y, c0);
                    for (int t = y; t < stretch_end;) {
                        const Rows W = wc.rows(slots);
                        const Rows I = image != nullptr ? ic.rows(slots) : screen_rows(t, wb + c0);
                        const Rows Q = qc.rows(slots);
                        const int rows = std::min({stretch_end - t, W.rows, I.rows, Q.rows});
                        for (Mask left = fresh; left != 0;) {
                            const int from = lowest_bit(left);
                            const int to = from + lowest_bit(~(left >> from));
                            for (int k = 0; k < plane_count; ++k)
                                wm_copy::rotate_rows(Q.plane[k] + from, Q.step, W.plane[k] + from,
                                                     W.step, I.plane[k] + from, I.step, rows,
                                                     to - from);
                            left = to == MASK_COLUMNS ? 0 : left & (~Mask{0} << to);
                        }
                        wc.advance(rows);
                        qc.advance(rows);
                        ic.advance(rows);
                        t += rows;
                    }
                }
                y = stretch_end;
            }
        }
    }
}

// Pops the windows above w down to w, `higher` the list of those popped before (the
// lowest of them first); at w, the exchange with them all. Each window goes back on the
// stack as the recursion returns, so the stack keeps its order with w missing.
int16_t exchange_down_to(Window* w, Window* image, Above* higher) {
    Window* p = window_pop();
    if (p == nullptr) return 0;
    if (p == w) {
        if (higher != nullptr) exchange_with(w, image, higher);
        for (const Above* a = higher; a != nullptr; a = a->higher)
            map_as_rectangles_leave(w, a->p);
        return 1;
    }
    Above here{p, higher};
    const int16_t found = exchange_down_to(w, image, &here);
    window_push(p);
    return found;
}

// w out of the stack with the save-unders above it brought up to date, the exchange
// made with a new image window (returned) or, when `onto_screen`, with the screen
// itself: then the screen at once shows what the image would hold, and the image
// window, allocated all the same, is returned untouched. The block of a done map (a byte
// per byte position of w) is allocated for the length of the exchange and given back
// unused, as is the image of a raise, so that a take-out fails for want of memory where
// one that kept a done map would. Null, with nothing changed, when memory runs out or w
// is not in the stack.
Window* take_out(Window* w, bool onto_screen) {
    const size_t map_bytes = size_t(w->height) * size_t(w->cols);
    void* map = pc98::dos_alloc(map_bytes, map_bytes);
    if (map == nullptr) return nullptr;
    Window* image = window_create(w->x, w->y, w->cols, w->rows, w->cell_w, w->cell_h,
                                  w->title_h, w->shadow, 0,
                                  onto_screen ? NewStore::never_read : NewStore::captured_next);
    if (image == nullptr) {
        pc98::dos_free(map);
        return nullptr;
    }
    if (!onto_screen) save_under_capture(image);
    const int16_t ok = exchange_above(w, onto_screen ? nullptr : image);
    pc98::dos_free(map);
    if (ok == 0) {
        window_release(image);
        return nullptr;
    }
    return image;
}

}  // namespace

// Exchanging straight with the screen leaves every byte as the image written back would:
// an exchanged byte gets p's saved byte either way, any other byte of w's parts is what
// the image captured from the screen, and the corners are written by neither.
void window_raise(Window* w) {
    if (window_stack == w) return;
    Window* image = take_out(w, true);
    if (image == nullptr) return;
    window_release(image);
    window_push(w);
}

Window* window_take_out(Window* w) { return take_out(w, false); }

int16_t exchange_above(Window* w, Window* image) { return exchange_down_to(w, image, nullptr); }
