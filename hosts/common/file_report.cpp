#include "hosts/common/file_report.h"

#include <utility>

#include "save/slot_file.h"

namespace host {

namespace {

// The last component of a DOS name as the program gave it.
std::string leaf(const std::string& name) {
    const size_t slash = name.find_last_of("/\\");
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

}  // namespace

std::string slot_file_name(int slot) { return "SAVE" + std::to_string(slot) + ".ZKN"; }

void FileReport::watch(pc98::DosFiles& files) {
    files.watch = [this](const pc98::FileEvent& e) { seen(e); };
}

// Each time, even the same line again: a second save is news too.
void FileReport::say(std::string line) {
    line_ = std::move(line);
    ++changes_;
}

void FileReport::opened(const pc98::FileEvent& e) {
    Tally t;
    const SlotFileName file = slot_file_of(e.file->name);
    t.slot = file.backup ? -1 : file.slot;
    t.backup_of = file.backup ? file.slot : -1;
    t.in_current = e.in_current;
    if (!e.in_current) t.where = e.file->volume->origin(e.file->folder);
    // Only the slot file of the backup just stored goes on with a save under way.
    if (t.slot != backup_done_) backup_done_ = -1;
    if (t.slot >= 0 || t.backup_of >= 0) files_[e.handle] = t;
}

void FileReport::refused(const pc98::FileEvent& e) {
    const std::string name = leaf(e.asked);
    const SlotFileName file = slot_file_of(name);
    if (file.backup && e.create) {
        say("save of " + slot_file_name(file.slot) + " failed: " + name + " cannot be created here; nothing was written");
    } else if (file.slot >= 0 && !file.backup) {
        if (backup_done_ == file.slot)
            say("save of " + name + " failed: it cannot be opened for writing here (" + backup_name_ +
                " was written)");
        else
            say(name + " cannot be opened for editing");
    }
    backup_done_ = -1;
}

void FileReport::seen(const pc98::FileEvent& e) {
    using K = pc98::FileEvent;
    if (e.kind == K::not_opened) return refused(e);
    if (e.kind == K::opened) return opened(e);
    const auto it = files_.find(e.handle);
    if (it == files_.end()) return;
    Tally& t = it->second;
    const std::string name = e.file->name;
    switch (e.kind) {
    case K::read:
        if (t.slot < 0) return;
        // The program reads until it has the whole image: a read at the file's end
        // means the file was shorter; a close after reads without one, that it had it.
        if (e.result < 0) {
            t.failed = true;
            say("reading " + name + " failed");
        } else if (e.result == 0) {
            t.short_file = true;
            say(name + " is too short to be a slot (" + std::to_string(t.read) + " bytes)");
        } else {
            t.read += uint64_t(e.result);
        }
        return;
    case K::write_refused:
    case K::not_stored:
        t.written = true;
        if (t.backup_of >= 0)
            say("save of " + slot_file_name(t.backup_of) + " failed: " + name + " could not be written; nothing was changed");
        else if (t.slot >= 0)
            say("save of " + name + " failed: it could not be written and holds what it held" +
                (backup_done_ == t.slot ? " (" + backup_name_ + " was written)" : ""));
        backup_done_ = -1;
        return;
    case K::stored:
        t.written = true;
        if (t.backup_of >= 0) {
            backup_done_ = t.backup_of;
            backup_name_ = name;
        } else if (t.slot >= 0) {
            say("saved " + name + (backup_done_ == t.slot ? " (backup " + backup_name_ + ")" : ""));
            backup_done_ = -1;
            edit_open_ = false;
        }
        return;
    case K::closed:
        if (t.slot >= 0 && t.read > 0 && !t.failed && !t.short_file && !t.written) {
            edit_open_ = true;
            say(t.in_current ? "opened " + name
                             : "opened " + name + " of " + t.where + " (found along PATH: a save cannot replace it)");
        }
        files_.erase(it);
        return;
    default:
        return;
    }
}

}  // namespace host
