// The history of the slot files: before a slot file is replaced (by the editor, by a
// restore or by a command-line writer), what it held is kept as a version in the user's
// state folder, $XDG_STATE_HOME/zkedit/history (default ~/.local/state/zkedit/history).
// Each place (a host folder, or a folder inside a disk image) has a folder there named
// after it, "home_me_games_zk-<16 hex digits>", and a file "origin" inside that says which
// place it is. A version is a file "SAVE3-20261220-091803.123456.ZKN": the slot, and the
// time it was kept in UTC to the microsecond, which is also the version's name on the
// command line. A version is whole and on the disk before the slot file is touched; the
// same bytes as the newest version of that slot are not kept twice. Versions are a few
// KB each and all are kept.
//
// An origin is a host folder's path or IMAGE::\FOLDER, links resolved, the image's disk
// and partition named after it when not the first disk and the first DOS partition
// ("IMAGE::\FOLDER (partition 2)"); a host folder whose path holds "::\" is
// "folder PATH" (pc98::FOLDER_ORIGIN), so that one origin names one place. A place's
// folder whose origin file names another place (two origins whose names met) is passed
// over for the same name with "-2", "-3", ... after it. Every name of one file or folder shares its history:
// the versions of an origin are those of its own folder and of every folder whose origin
// file names the same thing now (device and inode), such as an image's hard link, or a
// symbolic link that older versions named an image by. The history is zkedit's own:
// nothing in it is written or read through a symbolic link (a place's folder, a version,
// the origin file). The folders it makes are its owner's to fill whatever the umask. A
// history that cannot be written says why, naming the state folder when it takes no new
// entries (the owner's write permission, honoured even for root, or a write refused).
//
// Errors, throughout safety/: nothing throws. A call that can fail returns a record of
// how it went: `result`, which way (its first value is success), what the call made or
// found, and `error`, one line naming the cause for the caller to show where `result`
// alone does not say it (KeepAttempt, VersionRead; LockAttempt in lock.h). Telling the
// user is the caller's, except for the hooks (keep_history, refuse_writes_in_use) and
// lock_or_report, which act for the program in the middle of a save or at its start
// and say what they met themselves, on stderr and in the host's notice.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pc98/dos_files.h"

namespace host {

// The history folder (history_place_posix.cpp, history_place_win32.cpp); empty when
// the environment does not say where it is: neither XDG_STATE_HOME nor HOME, on Windows
// neither XDG_STATE_HOME nor LOCALAPPDATA (%LOCALAPPDATA%\zkedit\history). NO_HISTORY_FOLDER
// says so.
std::string history_folder();
extern const char* const NO_HISTORY_FOLDER;

// The folder of the place `origin` (Volume::origin) inside `history`.
std::string place_history(const std::string& history, const std::string& origin);

struct Version {
    int slot = -1;
    std::string stamp;   // "20261220-091803.123456", UTC
    std::string path;    // the host file that holds it
};

struct KeepAttempt {
    enum Result { kept, already_kept, not_kept } result = not_kept;
    std::string stamp;   // kept, already_kept: the version that holds the bytes
    std::string error;   // not_kept: why not (NO_HISTORY_FOLDER without a history folder)
};

// Keeps `bytes`, what slot `slot` of `origin` held, as a version kept at `when_us`
// (microseconds since 1970, UTC), unless the newest version of that slot holds the same
// bytes already.
KeepAttempt keep_version(const std::string& history, const std::string& origin, int slot,
                         const std::vector<uint8_t>& bytes, int64_t when_us);
// Microseconds since 1970, UTC, now.
int64_t now_us();

struct VersionRead {
    enum Result { read, unreadable, too_large } result = unreadable;
    int64_t size = -1;   // too_large: the file's size
    std::string error;   // unreadable: "the version PATH cannot be read"
};

// The whole contents of a version's file into `bytes`. A file of more than
// MAX_FILE_BYTES (16 MiB, the cap of a slot file) is never read.
VersionRead read_version(const Version& version, std::vector<uint8_t>& bytes);

// The versions of `origin`, newest first: of one slot, or of every slot (slot -1), the
// first `limit` of them. Found by their names, no file read.
std::vector<Version> list_versions(const std::string& history, const std::string& origin, int slot,
                                   size_t limit = SIZE_MAX);
// The versions of `slot` whose stamps begin with `beginning`, newest first; a whole stamp
// is looked up by its file's name, no folder listed.
std::vector<Version> versions_named(const std::string& history, const std::string& origin, int slot,
                                    const std::string& beginning);

// While one lives (a writer that looks at a place's versions several times under its
// lock: a restore), the versions of a place are listed once: a look again while none of
// its folders in the history changed gets the same list, and what this process keeps is
// put into it. Without one every look reads the folders.
class ReuseListing {
public:
    ReuseListing();
    ~ReuseListing();
    ReuseListing(const ReuseListing&) = delete;
    ReuseListing& operator=(const ReuseListing&) = delete;
};

// Whether `text` (not empty) can begin a stamp: digits where a stamp has digits, and
// its '-' and '.' in their places ("2026", "20261220-09", "20261220-091803.1").
bool is_stamp_beginning(const std::string& text);

// "2026-12-20 09:18:03 UTC" for a stamp.
std::string stamp_time(const std::string& stamp);

// Hooks `files` so that every slot file's contents are kept before it is replaced. A
// version that cannot be kept is one line on stderr, and the save goes on. A slot file
// that another program changed since it was read is said on stderr and in the host's
// notice, naming the version that keeps that program's bytes; when they cannot be kept,
// the file is not replaced (the save fails as a failed write does). An image with no
// room for a second copy of a file may write it in place only when what it held is kept:
// a slot file's in its backup and its newest version, a backup's in a version of its
// slot; that is said on stderr.
void keep_history(pc98::DosFiles& files, const std::string& program);

}  // namespace host
