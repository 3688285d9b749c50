// The slot files: finding one as the editor does (current directory, then PATH), reading
// its whole image, and the save: the unchanged image to the backup file first, then the
// edited image to the slot file. Files are opened for reading and writing without
// truncation, so bytes beyond the image stay, and only a transfer of the whole image
// counts as done. Nothing is shown: the editor (app/slots.cpp) and the command-line
// verbs add their own messages, so both write exactly alike.
#include <cstring>
#include <string>

#include "save/save.h"

#include "pc98/pc98.h"

namespace {

// A DOS file handle, closed when it goes out of scope unless closed before.
class DosFile {
public:
    explicit DosFile(int16_t handle) : handle_(handle) {}
    ~DosFile() { close(); }
    DosFile(const DosFile&) = delete;
    DosFile& operator=(const DosFile&) = delete;

    bool is_open() const { return handle_ >= 0; }

    // Reads the whole image: done, too_short (the file ends first) or read_failed.
    SlotError read_image(SaveImage* image) {
        auto* bytes = reinterpret_cast<uint8_t*>(image);
        size_t done = 0;
        while (done < SAVE_IMAGE_SIZE) {
            const int32_t n = pc98::dos_read(handle_, bytes + done,
                                             static_cast<uint16_t>(SAVE_IMAGE_SIZE - done));
            if (n < 0) return SlotError::read_failed;
            if (n == 0) return SlotError::too_short;
            done += static_cast<size_t>(n);
        }
        return SlotError::done;
    }

    // Writes the whole image from the start of the file and flushes it to the disk.
    bool write_image(const SaveImage* image) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(image);
        size_t done = 0;
        while (done < SAVE_IMAGE_SIZE) {
            const int32_t n = pc98::dos_write_file(
                handle_, bytes + done, static_cast<uint16_t>(SAVE_IMAGE_SIZE - done));
            if (n <= 0) return false;
            done += static_cast<size_t>(n);
        }
        return pc98::dos_commit(handle_) == 0;
    }

    void close() {
        if (handle_ >= 0) pc98::dos_close(handle_);
        handle_ = -1;
    }

private:
    int16_t handle_;
};

const char* as_chars(const uint8_t* text) { return reinterpret_cast<const char*>(text); }

}  // namespace

std::string find_slot_file(int16_t slot) {
    const char* name = as_chars(slot_names[slot]);
    if (pc98::dos_file_exists(name)) return name;
    for (size_t i = 0; i < pc98::dos_path_count(); ++i) {
        std::string path = pc98::dos_path_entry(i);
        if (path.empty()) continue;
        if (path.back() != '/' && path.back() != '\\') path += '/';
        path += name;
        if (pc98::dos_file_exists(path.c_str())) return path;
    }
    return {};
}

int slot_files_here() {
    int count = 0;
    for (const uint8_t* name : slot_names) count += pc98::dos_file_exists(as_chars(name)) ? 1 : 0;
    return count;
}

SlotError read_slot_file(int16_t slot, SaveImage* image, pc98::OpenMode mode) {
    const std::string path = find_slot_file(slot);
    if (path.empty()) return SlotError::not_found;
    DosFile file(pc98::dos_open(path.c_str(), mode));
    if (!file.is_open()) return SlotError::not_opened;
    // Read aside, so that a file too short to be a save leaves the image as it was.
    SaveImage read;
    const SlotError result = file.read_image(&read);
    if (result == SlotError::done) *image = read;
    return result;
}

SlotError write_slot_files(const uint8_t* slot_name, const uint8_t* backup_name,
                           const SaveImage* loaded, const SaveImage* working) {
    {
        DosFile backup(pc98::dos_open_or_create(as_chars(backup_name), pc98::OpenMode::write));
        if (!backup.is_open()) return SlotError::backup_not_created;
        if (!backup.write_image(loaded)) return SlotError::backup_not_written;
    }
    DosFile slot(pc98::dos_open(as_chars(slot_name), pc98::OpenMode::read_write));
    if (!slot.is_open()) return SlotError::slot_not_opened;
    if (!slot.write_image(working)) return SlotError::slot_not_written;
    return SlotError::done;
}

void make_backup_name(int16_t slot, uint8_t name[10]) {
    std::memset(name, 0, 10);
    std::memcpy(name, slot_names[slot], 6);
    std::memcpy(name + 6, "old", 3);
}

