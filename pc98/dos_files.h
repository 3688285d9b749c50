// DOS file services (INT 21h AH=3Ch create, 3Dh open, 3Eh close, 3Fh read, 40h write,
// 42h seek, 4Eh find, 68h commit, 6Ch open or create) over a volume (volume.h): the DOS
// current directory is the root of a volume, a host folder or a folder inside a disk
// image; names are matched without regard to case, as save files copied off a disk image
// are often lower case; '\' and '/' both separate components. An absolute name (a PATH
// entry) names host folders as they are, whatever the current volume. PATH comes from the
// host environment, split on ':'. A file marked read-only cannot be opened for writing;
// a folder that takes no new files refuses a create.
//
// Files are whole: an open reads the file (one larger than MAX_FILE_BYTES is refused), reads, writes and seeks work on its contents
// in memory, and a commit (or the close, when something is left) hands the whole new
// contents to the volume, which replaces the file as one step. A file created by an open
// appears only then. After a failed write or commit the file stays as it was: the close
// stores nothing unless a later write succeeds. Before a file is stored the host's
// may_store hook may refuse it (another program has the file open for writing); before
// an existing file is replaced, its before_replace hook gets what it held (the history
// of saves) and whether that changed since the program last read or stored the file.
// Files still open are closed, without storing their unstored contents, when the
// machine goes. A file the host names as the program's own (own_file: the backups) is
// never written through a symbolic link: a link of its name is taken for no file, and a
// create puts the new file in its place. Other files that are links (the slot files)
// have their target replaced. The watch hook hears of every open, read, failed write,
// store and close, so that a host can tell the user what the program did to the files.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "storage/host_folder.h"
#include "storage/volume.h"

namespace pc98 {

// One open DOS file: where it is, what it held when opened and what it holds now.
struct OpenFile {
    Volume* volume = nullptr;
    std::string folder, name;     // the name as stored (as given, for a new file)
    bool readable = false, writable = false;
    bool exists = false;          // false: created by this open and not stored yet
    bool changed = false;         // held other bytes when last opened or stored: another
                                  // program wrote it meanwhile
    bool unstored = false;        // holds changes the volume has not got
    bool over_link = false;       // new, and goes in place of a symbolic link of its name
    std::vector<uint8_t> held;    // the file's contents as the volume holds them
    std::vector<uint8_t> bytes;   // its contents now
    uint32_t position = 0;
};

// Called with the volume, folder and stored name of a file, the bytes it holds and
// whether they changed since the program last opened or stored it (OpenFile::changed),
// just before the volume replaces them. False: the file is not replaced, and the commit
// or close fails as a failed write does.
using BeforeReplace = std::function<bool(const Volume& volume, const std::string& folder, const std::string& name,
                                         const std::vector<uint8_t>& held, bool changed)>;
// Asked before the volume stores a file, replaced or created. False: nothing is stored,
// and the commit or close fails as a failed write does.
using MayStore = std::function<bool(const Volume& volume, const std::string& folder, const std::string& name)>;

// What a file service just did, for the host's watch.
struct FileEvent {
    enum Kind : uint8_t {
        opened,         // `file` is open (created by the open when `file->exists` is false)
        not_opened,     // an open of `asked` failed; `create`: it would have made the file
        read,           // `result`: bytes read, 0 at the file's end, -1 when the read failed
        write_refused,  // a write failed: the file is left as it was
        stored,         // the whole contents went to the volume
        not_stored,     // they did not: the file holds what it held
        closed,
    } kind;
    int16_t handle = -1;
    const OpenFile* file = nullptr;   // every kind but not_opened
    std::string asked;                // the name the program gave (opened, not_opened)
    bool create = false;              // the open may create the file
    bool in_current = true;           // the file is in the DOS current directory (not along PATH)
    int32_t result = 0;
};
using FileWatch = std::function<void(const FileEvent& event)>;

struct DosFiles {
    // The DOS current directory: the root of this volume (a host folder by default).
    std::shared_ptr<Volume> current = std::make_shared<HostFolder>(".");
    std::vector<std::string> path;
    std::map<int16_t, OpenFile> open_files;
    FileFaults faults;             // test hook: fail the n-th read, write, flush or rename
    // Why the last open, write, commit or close failed (as DOS's extended error keeps it);
    // none after one that succeeded.
    VolumeError last_error = VolumeError::none;
    BeforeReplace before_replace;  // the host's history; none: nothing is kept
    // Whether a name (its last component) is of a file the program makes for itself;
    // none: every link is followed.
    std::function<bool(const std::string& name)> own_file;
    MayStore may_store;            // the host's check for other writers; none: all stored
    // Asked when a volume has no room for a second copy of a file it replaces: whether
    // what the file held (`held`) is kept elsewhere, its backup and the history, so that
    // it may be written in place. None: never in place (the store fails as on a full disk).
    std::function<bool(const Volume& volume, const std::string& folder, const std::string& name,
                       const std::vector<uint8_t>& held)>
        old_kept;
    FileWatch watch;               // the host's report of the file work; none: nobody listens

    // Test hook of old: the n-th step of any kind from now fails.
    void fail_nth(uint64_t n) { faults.fail_nth(n); }

    // PATH as the host gives it: split on ':' (Windows: ';'), empty entries dropped, relative entries
    // made absolute against the process's working directory.
    void set_path(const std::string& variable);
    // Whether `name` is an existing file (in any case).
    bool exists(const std::string& name);
    // The services behind dos_open and friends; -1 on failure.
    int16_t open(const std::string& name, int mode, bool create, bool truncate);
    int32_t read(int16_t handle, void* buffer, uint16_t n);
    int32_t write(int16_t handle, const void* data, uint16_t n);
    int32_t seek(int16_t handle, int32_t offset, uint8_t whence);
    int16_t commit(int16_t handle);
    int16_t close(int16_t handle);

private:
    HostFolder host_root_{"/"};   // absolute names
    // What each file held when the program last opened or stored it, by volume, folder
    // and name in upper case.
    using SeenKey = std::tuple<const Volume*, std::string, std::string>;
    std::map<SeenKey, std::vector<uint8_t>> seen_;
    static SeenKey seen_key(const OpenFile& f);
    OpenFile* file_of(int16_t handle);
    bool store(int16_t handle, OpenFile& f);   // put_whole, and the watch told
    bool put_whole(OpenFile& f);
    void tell(FileEvent::Kind kind, int16_t handle, const OpenFile* file, int32_t result = 0);
};

}  // namespace pc98
