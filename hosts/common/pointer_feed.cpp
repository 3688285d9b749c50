#include "hosts/common/pointer_feed.h"

#include <algorithm>

namespace host {

void PointerFeed::move(int x, int y) { queue_.push_back(Change{x, y, false, false, false}); }

void PointerFeed::button(int x, int y, bool left, bool down) {
    queue_.push_back(Change{x, y, true, left, down});
}

bool PointerFeed::button_pending() const {
    return std::any_of(queue_.begin(), queue_.end(), [](const Change& c) { return c.is_button; });
}

bool PointerFeed::feed(pc98::MouseDriver& mouse) {
    if (mouse.changed) return false;
    while (!queue_.empty()) {
        const Change c = queue_.front();
        if (!c.is_button) {
            queue_.pop_front();
            if (queue_.empty() || queue_.front().is_button) mouse.move_to(c.x, c.y);
        } else {
            // move_to marks the mouse changed only when the pointer goes elsewhere: then
            // the button waits for the program's read at the new place.
            mouse.move_to(c.x, c.y);
            if (mouse.changed) return true;
            queue_.pop_front();
            mouse.set_button(c.left, c.down);
        }
        if (mouse.changed) return true;
    }
    return false;
}

}  // namespace host
