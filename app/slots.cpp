// The editor's load and save of a slot: the slot files' work (save/) with the editor's
// messages for what failed.
#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "display/display.h"
#include "pc98/pc98.h"

namespace {

const char* as_chars(const uint8_t* text) { return reinterpret_cast<const char*>(text); }

// The length comes from strlen, so the terminating NUL is not written, and no line end is added.
void print_console(const char* text) {
    pc98::dos_write(reinterpret_cast<const uint8_t*>(text), std::strlen(text));
}

}  // namespace

int16_t load_slot(int16_t slot, SaveImage* loaded, SaveImage* working) {
    // Read into a local first: on failure neither of the caller's images is touched, and on
    // success both start out identical.
    SaveImage image;
    switch (read_slot_file(slot, &image, pc98::OpenMode::read_write)) {
    case SlotError::done:
        *loaded = image;
        *working = image;
        return 0;
    // Both cases give the same message. The result is -1 even if the message box itself cannot be
    // opened.
    case SlotError::not_found:
    case SlotError::not_opened:
        show_message("ファイルが見つかりません "_sj);
        return -1;
    default:
        show_message("読み込みに失敗しました"_sj);
        return -1;
    }
}

// Returns 0 only when write_slot_files reports done, otherwise -1. Backup failures are shown in a
// message box, while the remaining failures go to the console as plain text.
int16_t save_slot(const uint8_t* slot_name, const uint8_t* backup_name,
                  const SaveImage* loaded, const SaveImage* working) {
    switch (write_slot_files(slot_name, backup_name, loaded, working)) {
    case SlotError::done:
        return 0;
    case SlotError::backup_not_created:
        show_message("ファイルが作成できません"_sj);
        return -1;
    case SlotError::backup_not_written:
        show_message("書き込みに失敗しました"_sj);
        return -1;
    case SlotError::slot_not_opened: {
        char text[64];
        // snprintf cuts the text to 63 bytes and a NUL if the slot name is too long for the
        // buffer.
        std::snprintf(text, sizeof text, "ファイルが見つかりません (%s)", as_chars(slot_name));
        print_console(text);
        return -1;
    }
    default:
        print_console("書き込みに失敗しました");
        return -1;
    }
}
