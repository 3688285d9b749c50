// Hot zones and the one event wait: the zone under the pointer is found before every
// poll and highlighted by inverting its cells, so the highlight costs no redraw and a
// second inversion removes it exactly.
#include "display/display.h"
#include "input/input.h"
#include "wm/wm.h"

void register_zones(Window* w, HotZone* zones, int16_t colour) {
    if (!zones) return;
    auto* list = static_cast<ZoneList*>(pc98::dos_alloc(sizeof(ZoneList)));
    if (!list) return;
    list->window = w;
    list->zones = zones;
    list->planes = colour < 0 ? 0 : static_cast<uint16_t>(w->bg ^ colour);
    list->next = zone_lists;
    zone_lists = list;
}

void unregister_zones(HotZone* zones) {
    if (!zones) return;
    for (ZoneList** link = &zone_lists; *link; link = &(*link)->next) {
        ZoneList* list = *link;
        if (list->zones == zones) {
            *link = list->next;
            pc98::dos_free(list);
            return;
        }
    }
}

void invert_zone(Window* w, int16_t col, int16_t row, int16_t width, uint16_t planes) {
    if (planes == 0) return;
    const uint16_t start = static_cast<uint16_t>(
        (w->y + w->title_h + w->cell_h * row) * 80 + w->x / 8 + col + 1);
    for (int16_t k = 0; k < plane_count; ++k) {
        if (!(planes & (1u << k))) continue;
        uint8_t* plane = plane_table[k];
        uint16_t offset = start;
        for (int16_t line = 0; line < w->cell_h; ++line) {
            for (int16_t b = 0; b < width; ++b)
                plane[static_cast<uint16_t>(offset + b)] ^= 0xFF;
            offset = static_cast<uint16_t>(offset + 80);
        }
    }
}

Window* window_under_mouse() { return window_at(mouse_x, mouse_y); }

namespace {

struct ZoneHit {
    ZoneList* list = nullptr;
    int16_t index = -1;
};

// The zone of window w under the pointer: newest registration first; a match whose cell
// is covered there by another window gives up the rest of that registration.
ZoneHit zone_under_pointer(Window* w) {
    for (ZoneList* list = zone_lists; list; list = list->next) {
        if (list->window != w) continue;
        const int16_t column = static_cast<int16_t>((mouse_x - w->x) / w->cell_w - 1);
        const int d = mouse_y - w->y - w->title_h;
        const int16_t row = static_cast<int16_t>(d < 0 ? -1 : d / w->cell_h);
        for (int16_t i = 0; list->zones[i].width != 0; ++i) {
            const HotZone& z = list->zones[i];
            if (z.row != row || column < z.col || column >= z.col + z.width) continue;
            Window* top = window_under_mouse();
            if (top == w || top == nullptr) return {list, i};
            break;
        }
    }
    return {};
}

void toggle_highlight(const ZoneHit& hit) {
    const HotZone& z = hit.list->zones[hit.index];
    invert_zone(hit.list->window, z.col, z.row, z.width, hit.list->planes);
}

}  // namespace

KeyCode wait_event(Window* w, uint16_t with_cursor) {
    if (with_cursor) cursor_on();
    mouse_show();
    hovered_zone = -1;
    ZoneHit shown;
    pc98::crt_kcg_mode(0);
    KeyCode e = 0;
    for (;;) {
        const ZoneHit hit = zone_under_pointer(w);
        if (hit.list != shown.list || hit.index != hovered_zone) {
            if (hovered_zone != -1) {
                mouse_hide();
                toggle_highlight(shown);
                mouse_show();
            }
            if (hit.index != -1) {
                mouse_hide();
                toggle_highlight(hit);
                mouse_show();
            }
            hovered_zone = hit.index;
            shown = hit;
        }
        e = poll_event();
        if (e != 0) break;
    }
    pc98::crt_kcg_mode(1);
    mouse_hide();
    if (hovered_zone != -1) {
        toggle_highlight(shown);
        const uint16_t code = shown.list->zones[hovered_zone].code;
        if (code != 0 && (e == MOUSE_SELECT || e == MOUSE_CANCEL)) e = code;
    }
    if (with_cursor) cursor_off();
    return e;
}

KeyCode dialog_wait(Window* w) {
    set_text_position(w, 0, 0);
    return wait_event(w, 0);
}
