// The host's pointer fed to the mouse driver one change at a time, as the headless host
// feeds a script's `click X Y`: a button change that comes with a new position is fed as
// the move first, and the button only once the program has read the mouse at the new
// place. The program looks for the hot zone under the pointer before each poll, so a
// press taken together with its move would act on the old place. Moves that follow one
// another are taken as the last of them. Any interactive host (window, web page) queues
// its pointer events here and feeds them when the program waits.
#pragma once

#include <deque>

#include "pc98/mouse_driver.h"

namespace host {

class PointerFeed {
public:
    // The host pointer is at screen pixel (x, y) (clamped to the screen when fed).
    void move(int x, int y);
    // A button went down or up with the pointer at (x, y).
    void button(int x, int y, bool left, bool down);

    // Gives `mouse` the next change it can take: nothing while the program has not read
    // the last one (mouse.changed), else the queued moves, or one button change (after
    // its move, when the pointer is elsewhere). True when something was fed.
    bool feed(pc98::MouseDriver& mouse);
    // A change waits to be fed.
    bool pending() const { return !queue_.empty(); }
    // A button change waits: the host should leave its later events queued until it has
    // been fed, so that they stay in order behind it.
    bool button_pending() const;

private:
    struct Change {
        int x, y;
        bool is_button;
        bool left, down;
    };
    std::deque<Change> queue_;
};

}  // namespace host
