// The web page's host: the machine shown in the page's canvas, the browser's keyboard,
// typed text (an input method's included) and mouse fed to the console and the mouse
// driver, the bell as a short beep, F11 and Alt+Return the page's full screen; of the
// console, only its plain text goes to the browser's console. While the program waits with nothing new, the host
// yields to the browser until a page event or the next timer tick (the program is
// suspended by JavaScript Promise Integration, or its stack put aside and taken up again
// by ASYNCIFY where the browser has no JSPI; nothing spins). After a wait that followed
// input, the in-memory folder is looked at, and the files the program wrote are handed
// to the page to offer for download and write-back; what the program did to the files
// (the slot opened, a save and what failed of one) goes to the page's status line.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "hosts/common/file_report.h"
#include "hosts/common/pointer_feed.h"
#include "hosts/common/screen_watch.h"
#include "pc98/machine.h"

namespace host {

// Thrown out of the program's wait when the page opened other files: the run ends
// without writing anything, and the editor starts again on the new folder.
struct RestartRequest {};

// Takes the page's events from now on: the keyboard and text of `text_target` and the
// mouse over `canvas` (CSS selectors). Called once, before the first run.
void listen_to_page(const char* canvas, const char* text_target);
// Yields to the browser until the page asks for a (new) run.
void wait_for_restart();
// What the page asked the next run to work on: its in-memory folder, or a disk image in
// the module's file system (a PLACE, as the command line takes it).
const std::string& page_place();

class WebHost : public pc98::HostPort {
public:
    // `folder` is the in-memory folder that holds what the program works on: its slot
    // files, or the disk image whose folder is the program's current directory.
    explicit WebHost(std::string folder);
    ~WebHost() override;
    WebHost(const WebHost&) = delete;
    WebHost& operator=(const WebHost&) = delete;
    void idle() override;
    void bell() override;
    void console_output(const pc98::ConsoleOutput& out) override;

private:
    void present();
    void report_written_files();

    std::string folder_;
    ScreenWatch screen_;
    PointerFeed pointer_;                               // page pointer changes not yet fed
    std::vector<uint32_t> slice_ = std::vector<uint32_t>(ScreenWatch::SLICE_ROWS * pc98::SCREEN_W);  // rows converted
    std::vector<uint8_t> rgba_;                         // the changed rectangle for the canvas
    std::map<std::string, std::vector<uint8_t>> seen_;  // the folder's files as last looked at
    uint64_t ticks_seen_ = 0;
    bool input_since_look_ = false;
    FileReport report_;
    uint64_t report_shown_ = 0;
};

}  // namespace host
