// Window life: placement and creation with the save-under store (EMS pages first,
// then 16 KB blocks of conventional memory), closing and freeing.
#include <algorithm>
#include <new>

#include "display/display.h"
#include "pc98/pc98.h"
#include "wm/wm.h"

namespace {

constexpr int16_t CHUNK_BYTES = 16384;
constexpr int16_t MAX_CHUNKS = 10;   // the size of Window.chunks

}  // namespace

Window* window_open(int16_t x, int16_t y, int16_t cols, int16_t rows, int16_t cell_w,
                    int16_t cell_h, int16_t title_h, bool shadowed) {
    const int16_t shadow = shadowed ? 8 : 0;
    if (shadowed) ++cols;
    const auto width = static_cast<int16_t>(cols * cell_w);
    const auto text_h = static_cast<int16_t>(rows * cell_h);
    if (x < 0) x = static_cast<int16_t>((640 - width) / 2);
    if (y < 0) y = static_cast<int16_t>((384 - text_h) / 2);
    if (x + width > 640) x = static_cast<int16_t>(640 - width);
    if (y + text_h + title_h + shadow + 8 > 400)
        y = static_cast<int16_t>(392 - text_h - title_h - shadow);
    x = static_cast<int16_t>(x & ~7);

    Window* w = window_create(x, y, cols, rows, cell_w, cell_h, title_h, shadow, 1,
                              NewStore::captured_next);
    if (w == nullptr)
        w = window_create(x, y, cols, rows, cell_w, cell_h, title_h, shadow, 0,
                          NewStore::captured_next);
    if (w == nullptr) return nullptr;
    window_push(w);
    save_under_capture(w);
    return w;
}

Window* window_create(int16_t x, int16_t y, int16_t cols, int16_t rows, int16_t cell_w,
                      int16_t cell_h, int16_t title_h, int16_t shadow, int16_t use_ems,
                      NewStore store) {
    if (use_ems == 1 && ems_available == 0) return nullptr;

    // A row wider than a chunk, or a window needing more chunks than the record holds,
    // cannot be stored: refuse it before anything is allocated.
    const auto row_bytes = static_cast<int16_t>(cols * plane_count);
    if (row_bytes <= 0 || row_bytes > CHUNK_BYTES) return nullptr;
    const auto chunk_rows = static_cast<int16_t>(CHUNK_BYTES / row_bytes);
    const auto height = static_cast<int16_t>(rows * cell_h + title_h + shadow + 8);
    const auto chunk_count = static_cast<int16_t>(height / chunk_rows + 1);
    if (chunk_count > MAX_CHUNKS) return nullptr;

    void* block = pc98::dos_alloc(sizeof(Window));
    if (block == nullptr) return nullptr;
    Window* w = new (block) Window{};
    w->x = x;
    w->y = y;
    w->cols = cols;
    w->rows = rows;
    w->cell_w = cell_w;
    w->cell_h = cell_h;
    w->title_h = title_h;
    w->shadow = shadow;
    w->width = static_cast<int16_t>(cols * cell_w);
    w->height = height;
    w->vram_offset = static_cast<uint16_t>(y * 80 + x / 8);
    w->in_ems = use_ems;
    w->chunk_rows = chunk_rows;
    w->chunk_count = chunk_count;

    // The bytes of each chunk that capture writes: its rows.
    const auto last_rows = static_cast<int16_t>(height - (chunk_count - 1) * chunk_rows);
    const size_t rows_bytes = size_t(chunk_rows) * size_t(row_bytes);
    const size_t last_bytes = size_t(last_rows) * size_t(row_bytes);
    if (use_ems == 0) {
        for (int16_t i = 0; i < chunk_count; ++i) {
            const size_t bytes = i < chunk_count - 1 ? size_t{CHUNK_BYTES} : last_bytes;
            if (bytes == 0) continue;   // an empty last chunk has no block
            const size_t overwritten = store == NewStore::never_read ? bytes
                                       : store == NewStore::captured_next
                                           ? std::min(rows_bytes, bytes)
                                           : 0;
            w->chunks[i] = static_cast<uint8_t*>(pc98::dos_alloc(bytes, overwritten));
            if (w->chunks[i] == nullptr) {
                window_release(w);
                return nullptr;
            }
        }
        return w;
    }

    if (static_cast<uint16_t>(chunk_count) > pc98::ems_unallocated_pages().value) {
        window_release(w);
        return nullptr;
    }
    const bool captured = store == NewStore::captured_next;
    const pc98::EmsResult handle = pc98::ems_allocate(
        static_cast<uint16_t>(chunk_count), static_cast<uint16_t>(captured ? rows_bytes : 0),
        static_cast<uint16_t>(captured ? last_bytes : 0));
    if (handle.ah != 0) {
        window_release(w);
        return nullptr;
    }
    w->ems_handle = handle.value;
    return w;
}

void window_close(Window* w) {
    if (current_window == w) current_window = w->next;
    if (window_stack == w) {
        window_pop();
        save_under_restore(w);
        window_release(w);
        return;
    }
    Window* image = window_take_out(w);
    if (image == nullptr) return;
    save_under_restore(w);
    window_release(image);
    window_release(w);
}

void window_release(Window* w) {
    if (w == nullptr) return;
    if (w->in_ems == 0) {
        for (int16_t i = 0; i < w->chunk_count; ++i) pc98::dos_free(w->chunks[i]);
    } else if (w->ems_handle != 0) {
        pc98::ems_free(w->ems_handle);
    }
    pc98::dos_free(w);
}
