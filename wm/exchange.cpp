// Raising and closing covered windows without redrawing: for every byte where a window
// above overlaps the window taken out, the save-under of the window above, the save-under
// of the window itself and an image of the window exchange their bytes. A done map keeps
// each byte to one exchange, with the lowest window above that covers it. A raise
// exchanges straight with the screen, which is where its image would go at once.
#include <algorithm>
#include <cstring>

#include "display/display.h"
#include "pc98/pc98.h"
#include "wm/copy.h"
#include "wm/wm.h"

namespace {

// The done map: one bit for each byte position of w's rectangle (pixel row r, byte
// column b at bit r x cols + b), in 64-bit words from the start of the block. The block
// is height x cols bytes, room for a byte per position; the bits take an eighth of that
// (a window is at least 8 rows high, so the words rounded up still fit), and only they
// are cleared.
uint8_t* allocate_map(const Window* w) {
    const size_t bytes = size_t(w->height) * size_t(w->cols);
    auto* map = static_cast<uint8_t*>(pc98::dos_alloc(bytes, bytes));
    if (map != nullptr) std::memset(map, 0, (bytes + 63) / 64 * 8);
    return map;
}

[[gnu::always_inline]] inline uint64_t load_word(const uint8_t* map, int word) {
    uint64_t bits;
    std::memcpy(&bits, map + 8 * size_t(word), 8);
    return bits;
}

[[gnu::always_inline]] inline void store_word(uint8_t* map, int word, uint64_t bits) {
    std::memcpy(map + 8 * size_t(word), &bits, 8);
}

// The done bits of positions first .. first + n - 1 (n <= 64), position `first` as bit
// 0: the one or two words that hold them, shifted together.
[[gnu::always_inline]] inline uint64_t done_bits(const uint8_t* map, int first, int n) {
    const int word = first >> 6, shift = first & 63;
    uint64_t bits = load_word(map, word) >> shift;
    if (shift + n > 64) bits |= load_word(map, word + 1) << (64 - shift);
    return n == 64 ? bits : bits & ((uint64_t{1} << n) - 1);
}

// Sets the done bits `bits` (n positions, as done_bits gives them) in `rows` rows from
// position `first` on, the rows `stride` positions apart: each word is built in a
// register and written once.
[[gnu::always_inline]] inline void mark_done(uint8_t* map, int first, int stride, int rows, int n,
                                             uint64_t bits) {
    int word = first >> 6;
    uint64_t add = 0;
    for (int r = 0; r < rows; ++r, first += stride) {
        const int at = first >> 6, shift = first & 63;
        if (at != word) {
            store_word(map, word, load_word(map, word) | add);
            word = at;
            add = 0;
        }
        add |= bits << shift;
        if (shift + n > 64) {
            store_word(map, word, load_word(map, word) | add);
            ++word;
            add = bits >> (64 - shift);
        }
    }
    store_word(map, word, load_word(map, word) | add);
}

// Where the current pixel row of a rectangle lies in one store, plane by plane: a
// save-under, its next chunk fetched (an EMS one mapped into the cursor's slot) when the
// rows reach it, or the screen planes.
struct RowCursor {
    Window* store = nullptr;   // null: the screen
    int16_t slot = 0;
    int16_t chunk = 0;
    int rows_left = 0x7FFF;    // rows from the current one to the end of its chunk
    int byte = 0;              // the rectangle's first byte column in a row of the store
    ptrdiff_t step = 80;       // from one row to the next within a chunk
    uint8_t* plane[4] = {};

    // Row `row` of w's save-under from byte column `byte` on.
    RowCursor(Window* w, int16_t slot_, int row, int byte_)
        : store(w), slot(slot_), chunk(static_cast<int16_t>(row / w->chunk_rows)),
          rows_left(w->chunk_rows - row % w->chunk_rows), byte(byte_),
          step(w->cols * plane_count) {
        aim(save_under_chunk(w, chunk, slot) + (row % w->chunk_rows) * step + byte);
    }
    // Screen row y from byte column c on.
    RowCursor(int y, int c) {
        for (int k = 0; k < plane_count; ++k) plane[k] = plane_table[k] + y * 80 + c;
    }

    void aim(uint8_t* row) {
        for (int k = 0; k < plane_count; ++k) plane[k] = row + k * store->cols;
    }
    // On by `rows`, at most rows_left: reaching the end of the chunk fetches the next.
    void advance(int rows) {
        if (store != nullptr && (rows_left -= rows) == 0) {
            ++chunk;
            rows_left = store->chunk_rows;
            aim(save_under_chunk(store, chunk, slot) + byte);
            return;
        }
        for (int k = 0; k < plane_count; ++k) plane[k] += rows * step;
    }
};

// The exchange of byte columns c1 .. c1 + n - 1 (n <= 64) of rows y1 .. y2 - 1. The rows
// go in spans that stay within one chunk of each store; within a span, neighbouring rows
// whose done bits are the same make one run of rows, and each run of columns not yet
// exchanged in them (found by counting trailing zeros) is rotated plane by plane over all
// those rows at once.
[[gnu::always_inline]] inline void exchange_band(Window* w, Window* image, Window* p,
                                                 uint8_t* map, int c1, int n, int y1, int y2) {
    const int planes = plane_count;
    const int bw = c1 - w->x / 8;
    const uint64_t all = n == 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1;
    const auto first_bit = [&](int y) { return (y - w->y) * w->cols + bw; };

    // w's save-under in slot 0, then the image (conventional: no mapping) or the screen,
    // then p's save-under in slot 1.
    RowCursor W(w, 0, y1 - w->y, bw);
    RowCursor I = image != nullptr ? RowCursor(image, 0, y1 - w->y, bw) : RowCursor(y1, c1);
    RowCursor Q(p, 1, y1 - p->y, c1 - p->x / 8);
    for (int y = y1;;) {
        const int span = std::min({y2 - y, W.rows_left, I.rows_left, Q.rows_left});
        for (int r = 0; r < span;) {
            const uint64_t fresh = ~done_bits(map, first_bit(y + r), n) & all;
            int end = r + 1;
            while (end < span && (~done_bits(map, first_bit(y + end), n) & all) == fresh) ++end;
            for (uint64_t left = fresh; left != 0;) {
                const int a = __builtin_ctzll(left);
                const uint64_t from_a = left >> a;
                const int b = a + (~from_a == 0 ? 64 - a : __builtin_ctzll(~from_a));
                for (int k = 0; k < planes; ++k)
                    wm_copy::rotate_rows(Q.plane[k] + r * Q.step + a, Q.step,
                                         W.plane[k] + r * W.step + a, W.step,
                                         I.plane[k] + r * I.step + a, I.step, end - r, b - a);
                left = b == 64 ? 0 : left & (~uint64_t{0} << b);
            }
            if (fresh != 0) mark_done(map, first_bit(y + r), w->cols, end - r, n, fresh);
            r = end;
        }
        if ((y += span) == y2) break;
        W.advance(span);
        I.advance(span);
        Q.advance(span);
    }
}

// The pixel columns [from, to) of a window's parts in one of its rows.
struct Columns {
    int from, to;
    bool operator==(const Columns&) const = default;
};

Columns part_columns(const Window& v, int y) {
    const int s = v.shadow;
    return {v.x + (y >= v.y + v.height - s ? s : 0), v.x + v.width - (y < v.y + s ? s : 0)};
}

Columns overlap(const Window& w, const Window& p, int y) {
    const Columns a = part_columns(w, y), b = part_columns(p, y);
    return {std::max(a.from, b.from), std::min(a.to, b.to)};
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

// w out of the stack with the save-unders above it brought up to date, the exchange
// made with a new image window (returned) or, when `onto_screen`, with the screen
// itself: then the screen at once shows what the image would hold, and the image
// window, allocated all the same, is returned untouched. Null, with nothing changed,
// when memory runs out or w is not in the stack.
Window* take_out(Window* w, bool onto_screen) {
    uint8_t* map = allocate_map(w);
    if (map == nullptr) return nullptr;
    Window* image = window_create(w->x, w->y, w->cols, w->rows, w->cell_w, w->cell_h,
                                  w->title_h, w->shadow, 0,
                                  onto_screen ? NewStore::never_read : NewStore::captured_next);
    if (image == nullptr) {
        pc98::dos_free(map);
        return nullptr;
    }
    if (!onto_screen) save_under_capture(image);
    const int16_t ok = exchange_above(w, onto_screen ? nullptr : image, map);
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

int16_t exchange_above(Window* w, Window* image, uint8_t* map) {
    Window* p = window_pop();
    if (p == nullptr) return 0;
    if (p == w) return 1;
    if (exchange_above(w, image, map) == 0) {
        window_push(p);
        return 0;
    }

    // The bytes to exchange are those where a part of w (body, right strip, bottom strip)
    // meets a part of p. In each pixel row a window's parts make one run of columns, its
    // transparent corners left out, so where w and p overlap the rows fall into at most
    // five bands, each one rectangle: the bands are exchanged in one pass each, a row's
    // bytes of body and strip together. Which window a byte goes with does not depend on
    // the order, the done map sees to that.
    const int top = std::max(w->y, p->y), bottom = std::min(w->y + w->height, p->y + p->height);
    for (int y = top; y < bottom;) {
        int next = bottom;
        for (const Window* v : {w, p})
            for (const int edge : {v->y + v->shadow, v->y + v->height - v->shadow})
                if (edge > y && edge < next) next = edge;
        const Columns c = overlap(*w, *p, y);
        while (next < bottom && overlap(*w, *p, next) == c) {   // the same run goes on
            int after = bottom;
            for (const Window* v : {w, p})
                for (const int edge : {v->y + v->shadow, v->y + v->height - v->shadow})
                    if (edge > next && edge < after) after = edge;
            next = after;
        }
        exchange_rect(w, image, p, map, static_cast<int16_t>(c.from), static_cast<int16_t>(y),
                      static_cast<int16_t>(c.to), static_cast<int16_t>(next));
        y = next;
    }
    map_as_rectangles_leave(w, p);
    window_push(p);
    return 1;
}

WM_COPY_CLONES void exchange_rect(Window* w, Window* image, Window* p, uint8_t* map, int16_t x1,
                                  int16_t y1, int16_t x2, int16_t y2) {
    if (x1 >= x2 || y1 >= y2) return;
    // Bands of at most 64 byte columns, so that a row's done bits fit one word.
    for (int c1 = x1 / 8; c1 < x2 / 8; c1 += 64)
        exchange_band(w, image, p, map, c1, std::min(x2 / 8 - c1, 64), y1, y2);
}
