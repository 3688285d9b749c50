// What a window host says in its title and the places dropped on it, the same for every
// window system (hosts/window, hosts/win32): "zkedit — PLACE", then what the program last
// did to the files (FileReport), the host's notice about the place and a word about a
// drop that waits, each when there is one. A dropped path is taken at once while no edit
// can be under way, else held (the title says so) until a save ends the edit or the
// program ends by itself; a later drop replaces a waiting one (see hosts/window/window.h,
// WindowPort).
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "hosts/common/file_report.h"

namespace host {

class WindowPlace {
public:
    WindowPlace(std::string program, const std::string& directory, const std::string& place);
    ~WindowPlace();
    WindowPlace(const WindowPlace&) = delete;
    WindowPlace& operator=(const WindowPlace&) = delete;

    // The title as it should be shown now (UTF-8).
    std::string title() const;
    // True once after anything in the title changed, so that a host sets it only then.
    bool retitle() { return std::exchange(retitle_, false); }

    // The window shows the current machine for another place (WindowPort::attach).
    void attach(const std::string& directory, const std::string& place, const std::string& word);
    // The host's word about the place, after the report, until the next word.
    void notice(const std::string& text);
    // Takes in the report's newest line, when there is one.
    void look_at_report();

    // A path dropped on the window (of several dropped together, the host passes the first).
    void drop(const std::string& path);
    // True when a drop is held and nothing can be lost any more: the host then ends the
    // program's run as a closed window does (ProgramExit 0), and take_drop() gives it.
    bool drop_due();
    // The window was closed: a held drop goes with it.
    void forget_drop() { dropped_.clear(); }
    // The drop the run ended for, or one that waited until the program ended by itself.
    std::string take_drop();

private:
    void watch();

    std::string program_;
    std::string title_;           // the program and the place
    FileReport report_;           // what the program did to the files, after the title
    std::string notice_;          // the host's word about the place, after that
    uint64_t report_shown_ = 0;
    std::string dropped_;         // a path dropped on the window, not yet taken
    std::string taken_;           // the drop the run ended for
    std::string drop_word_;       // the title's word about a drop that waits, last
    bool retitle_ = true;
};

}  // namespace host
