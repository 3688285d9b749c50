// Loading a slot file into the two save images and saving it: the unchanged image goes
// to the backup file first, then the edited image to the slot file. Files are opened
// for reading and writing without truncation, so bytes beyond the image stay, and only
// a transfer of the whole image counts as done.
#include <cstdio>
#include <cstring>
#include <string>

#include "app/app.h"
#include "display/display.h"
#include "platform/pc98.h"

namespace {

// A DOS file handle, closed when it goes out of scope unless closed before.
class DosFile {
public:
    explicit DosFile(int16_t handle) : handle_(handle) {}
    ~DosFile() { close(); }
    DosFile(const DosFile&) = delete;
    DosFile& operator=(const DosFile&) = delete;

    bool is_open() const { return handle_ >= 0; }

    // Reads the whole image; a short file or an error is a failure.
    bool read_image(SaveImage* image) {
        auto* bytes = reinterpret_cast<uint8_t*>(image);
        size_t done = 0;
        while (done < SAVE_IMAGE_SIZE) {
            const int32_t n = pc98::dos_read(handle_, bytes + done,
                                             static_cast<uint16_t>(SAVE_IMAGE_SIZE - done));
            if (n <= 0) return false;
            done += static_cast<size_t>(n);
        }
        return true;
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

// The slot file's path: the current directory first, then each PATH directory in order.
// Empty when it is nowhere.
std::string find_slot_file(const char* name) {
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

void print_console(const char* text) {
    pc98::dos_write(reinterpret_cast<const uint8_t*>(text), std::strlen(text));
}

}  // namespace

int16_t load_slot(int16_t slot, SaveImage* loaded, SaveImage* working) {
    const std::string path = find_slot_file(as_chars(slot_names[slot]));
    const int16_t handle =
        path.empty() ? int16_t(-1) : pc98::dos_open(path.c_str(), pc98::OpenMode::read_write);
    DosFile file(handle);
    if (!file.is_open()) {
        show_message("ファイルが見つかりません "_sj);
        return -1;
    }
    // Read aside, so that a file too short to be a save leaves both images as they were.
    SaveImage image;
    if (!file.read_image(&image)) {
        file.close();
        show_message("読み込みに失敗しました"_sj);
        return -1;
    }
    *loaded = image;
    *working = image;
    file.close();
    return 0;
}

int16_t save_slot(const uint8_t* slot_name, const uint8_t* backup_name,
                  const SaveImage* loaded, const SaveImage* working) {
    {
        DosFile backup(pc98::dos_open_or_create(as_chars(backup_name), pc98::OpenMode::write));
        if (!backup.is_open()) {
            show_message("ファイルが作成できません"_sj);
            return -1;
        }
        if (!backup.write_image(loaded)) {
            backup.close();
            show_message("書き込みに失敗しました"_sj);
            return -1;
        }
    }

    DosFile slot(pc98::dos_open(as_chars(slot_name), pc98::OpenMode::read_write));
    if (!slot.is_open()) {
        char text[64];
        std::snprintf(text, sizeof text, "ファイルが見つかりません (%s)", as_chars(slot_name));
        print_console(text);
        return -1;
    }
    if (!slot.write_image(working)) {
        slot.close();
        print_console("書き込みに失敗しました");
        return -1;
    }
    return 0;
}
