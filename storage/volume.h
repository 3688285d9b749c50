// The place the DOS file services work over: a host folder (host_folder.h) or a folder of
// a FAT volume inside a disk image. A volume deals in whole files: it lists a folder,
// reads a file, replaces the whole contents of an existing file and creates a new one.
// The DOS calls of the program (open, read, write, seek, commit, close) are gathered
// above it, in dos_files.h, and carried out as one such whole-file operation, so that a
// failure never leaves a file half old and half new.
//
// Folders are named by a path of their stored names from the volume's root, joined by
// '/' ("" is the root, "GAMES/ZK" a folder two deep); a name is one component as stored.
// Every operation that changes the volume takes the fault hook and asks it before each
// step, so that tests can fail any step of a save. After an operation fails, fault()
// says why, for messages that name the cause.
//
// Errors, throughout storage/: nothing throws. A step returns bool, false when it failed
// (and, for a change, left what was there; fault() then names the cause); what is opened
// or mounted comes back as std::optional, or in a result beside it, with a one-line
// `error` that names the cause for the caller to show. What the host system said is kept
// in errno where it matters.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pc98 {

// The steps of file work that the fault hook can fail.
enum class FileStep : uint8_t {
    read,           // a DOS read
    write,          // a DOS write, or a volume writing a file's data
    flush,          // data to the disk (fsync of a new file, of an image)
    rename,         // a new file put in place of the old one, or under its name
    folder_flush,   // the folder's entry to the disk (fsync of the folder)
};

// Test hook: the n-th step from now fails before it touches the disk, as on a full or
// failing disk (0: off). With a kind given, only steps of that kind are counted.
struct FileFaults {
    uint64_t countdown = 0;
    std::optional<FileStep> only;

    void fail_nth(uint64_t n, std::optional<FileStep> kind = std::nullopt) {
        countdown = n;
        only = kind;
    }
    // Called once per step, just before it is done: true when it is to fail.
    bool fails(FileStep step) {
        if (countdown == 0 || (only && *only != step)) return false;
        return --countdown == 0;
    }
};

// Files are held whole in memory; no slot file or other file the program opens comes
// near this, and a file larger is refused unread.
constexpr uint64_t MAX_FILE_BYTES = 16u << 20;

// Why the last operation of a volume failed; none after one that succeeded.
enum class VolumeError : uint8_t {
    none,
    not_found,
    read_only_file,    // the file's read-only attribute (a host file without write permission)
    read_only,         // the image file cannot be written (no write permission, a read-only file system)
    read_only_folder,  // a host folder without the owner's write permission takes no new file
    write_protected,   // the image's own write-protect flag
    too_large,         // larger than MAX_FILE_BYTES
    damaged_file,      // its cluster chain starts outside the volume, is broken or is shorter than its size
    damaged_folder,    // a folder's cluster chain is broken or loops
    damaged_volume,    // the image's file system is damaged where a change could make it worse
    full,              // no room for the file or its entry
    no_space,          // the host's disk that holds the file or the image has no room left
    changed,           // another program changed the image during the operation; nothing of it was kept
    io,                // the host could not read or write
};

// The cause in a few words for a message ("its cluster chain is damaged").
const char* volume_error_text(VolumeError error);

// Asked by a volume that has no room for a second copy of a file it replaces: true when
// what the file holds now is kept elsewhere (its backup and the history), so that it may
// be overwritten in place, where a stop part-way would leave it half old and half new.
using OldBytesKept = std::function<bool()>;

struct VolumeEntry {
    std::string name;         // as stored
    bool folder = false;
    bool read_only = false;   // the DOS read-only attribute
    uint64_t size = 0;        // bytes of a file
};

// What begins the origin of a host folder whose path alone would be ambiguous (see
// Volume::origin); no other origin begins so, as every other one is an absolute path.
inline constexpr const char FOLDER_ORIGIN[] = "folder ";

class Volume {
public:
    virtual ~Volume() = default;

    // What a folder of the volume is, for people and for the history of saves, one text
    // for one place: a host folder's absolute path, or an image's absolute path with the
    // DOS folder inside it ("IMAGE::\FOLDER"), followed by " (disk 2, partition 3)" for a
    // disk or DOS partition other than the first. A host folder whose path could be read
    // as an image's (it holds "::\"), or is not absolute, is FOLDER_ORIGIN and its path.
    virtual std::string origin(const std::string& folder) const = 0;
    // The files and folders of `folder`; false when it cannot be read.
    virtual bool list(const std::string& folder, std::vector<VolumeEntry>& entries) const = 0;
    // The entry of `folder` named `name` without regard to case (ASCII letters only), a
    // file or a folder as asked: the exact name first, else the first in byte order of
    // those that differ only in case. By default found in list().
    virtual std::optional<VolumeEntry> find(const std::string& folder, const std::string& name,
                                            bool want_folder) const;
    // The whole contents of a file; false when it cannot be read, or it holds more than
    // MAX_FILE_BYTES (too_large: nothing of it is read into memory).
    virtual bool read_file(const std::string& folder, const std::string& name,
                           std::vector<uint8_t>& bytes) const = 0;
    // Whether `folder` takes a new file (a host folder with the owner's write permission;
    // an image opened for writing).
    virtual bool takes_new_files(const std::string& folder) const = 0;
    // The host file that storing `name` in `folder` writes into: that file itself in a
    // host folder, the image file for a volume inside an image (whatever the name).
    virtual std::string host_file(const std::string& folder, const std::string& name) const = 0;
    // Replaces the whole contents of the existing file `name`: afterwards it holds either
    // all of `bytes` or, on failure (false), exactly what it held before, except when
    // only the last flush failed: the file then holds all of `bytes`, not known to be on
    // the disk. A volume that cannot be written at all (a read-only image) fails here,
    // not when the file is opened, so that its files can still be read. A volume that
    // writes the new bytes beside the old ones and finds no room for them writes in place
    // when `kept` (asked then; none: never) says the old bytes are kept elsewhere, and says
    // so afterwards by wrote_in_place().
    virtual bool replace_file(const std::string& folder, const std::string& name,
                              const std::vector<uint8_t>& bytes, FileFaults& faults, const OldBytesKept& kept) = 0;
    // Creates the file `name`, which does not exist, holding `bytes`, as an ordinary file
    // that is neither read-only nor hidden; on failure (false) no such file is left,
    // except when only the last flush failed (as for replace_file).
    virtual bool create_file(const std::string& folder, const std::string& name,
                             const std::vector<uint8_t>& bytes, FileFaults& faults) = 0;
    // The stored name of the symbolic link that `name` means in `folder` (the exact name
    // first, else the first in byte order of those that differ only in case); none when
    // that entry is no link, or on a volume without links (an image).
    virtual std::optional<std::string> find_link(const std::string& folder, const std::string& name) const;
    // Puts a new file holding `bytes`, as create_file makes it, where the symbolic link
    // `name` is: the link goes, and what it pointed at is not touched. On failure (false)
    // the link stays, except when only the last flush failed (as for replace_file).
    virtual bool replace_link(const std::string& folder, const std::string& name,
                              const std::vector<uint8_t>& bytes, FileFaults& faults);

    // Why the last operation failed (none when it did not); find() gives none for a name
    // that is not there and damaged_folder when the folder could not be searched.
    VolumeError fault() const { return fault_; }
    // The last replace_file wrote over the file's own bytes, for want of room (see above).
    bool wrote_in_place() const { return in_place_; }

protected:
    // Sets the cause and gives `result`, for the implementations' returns.
    template <typename T>
    T fail(VolumeError why, T result) const {
        fault_ = why;
        return result;
    }
    mutable VolumeError fault_ = VolumeError::none;
    bool in_place_ = false;
};

// ASCII letters folded, every other byte (a Shift-JIS trail byte among them) as it is.
bool same_name_ignoring_case(const std::string& a, const std::string& b);

}  // namespace pc98
