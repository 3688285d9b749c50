// The window stack, topmost first, linked through Window.next, and hit-testing on it.
#include "wm/wm.h"

void window_push(Window* w) {
    w->next = window_stack;
    window_stack = w;
}

Window* window_pop() {
    Window* w = window_stack;
    if (w != nullptr) window_stack = w->next;
    return w;
}

Window* window_at(int16_t px, int16_t py) {
    for (Window* w = window_stack; w != nullptr; w = w->next) {
        if (w->x <= px && px < w->x + w->width && w->y <= py && py < w->y + w->height)
            return w;
    }
    return nullptr;
}
