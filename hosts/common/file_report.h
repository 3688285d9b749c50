// What the program just did to the user's files, in one line for the window's title and
// the page's status line: which slot file it read ("opened SAVE1.ZKN"), a save ("saved
// SAVE1.ZKN (backup SAVE1.old)") and what failed of one. It is told from the DOS file
// services alone (DosFiles::watch): a slot file read and closed without meeting its end
// is opened (the program reads until it has the whole image); the backup SAVEn.old
// stored and then SAVEn.ZKN is a save; any failure on the way is named with what it
// leaves behind.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "pc98/dos_files.h"

namespace host {

class FileReport {
public:
    // Takes in one event of the file services; the line is said anew on those that matter.
    void seen(const pc98::FileEvent& event);
    // Hooks `files` so that their events come here (the report must outlive the hook).
    void watch(pc98::DosFiles& files);

    // The line; empty until the program did something to a slot file.
    const std::string& line() const { return line_; }
    // Counts the times a line was said, so that a host shows each once.
    uint64_t changes() const { return changes_; }
    // Whether an edit may be under way: a slot file was opened and has not been saved
    // since. The files alone cannot tell a save question answered no from an edit still
    // going, so only a save ends it; a host that would drop the program's state (to
    // start it again elsewhere) waits while this holds.
    bool edit_open() const { return edit_open_; }

private:
    struct Tally {
        int slot = -1;          // SAVEn.ZKN
        int backup_of = -1;     // SAVEn.old
        bool in_current = true;
        std::string where;      // the folder, for a file along PATH
        uint64_t read = 0;      // bytes read
        bool failed = false, short_file = false, written = false;
    };
    void say(std::string line);
    void opened(const pc98::FileEvent& e);
    void refused(const pc98::FileEvent& e);

    std::map<int16_t, Tally> files_;
    int backup_done_ = -1;      // the slot whose backup was stored by the save under way
    std::string backup_name_;   // that backup's name as stored
    std::string line_;
    uint64_t changes_ = 0;
    bool edit_open_ = false;
};

// "SAVEn.ZKN" of a slot.
std::string slot_file_name(int slot);

}  // namespace host
