// The ten slot names, and a slot number from the way the command line writes a slot.
#include <string>

#include "save/save.h"
#include "save/slot_file.h"

namespace {
// Each name is 9 characters and a NUL in a 10-byte field.
const uint8_t slot_name_fields[10][10] = {
    "SAVE0.ZKN", "SAVE1.ZKN", "SAVE2.ZKN", "SAVE3.ZKN", "SAVE4.ZKN",
    "SAVE5.ZKN", "SAVE6.ZKN", "SAVE7.ZKN", "SAVE8.ZKN", "SAVE9.ZKN",
};
}  // namespace

const uint8_t* const slot_names[10] = {
    slot_name_fields[0], slot_name_fields[1], slot_name_fields[2], slot_name_fields[3],
    slot_name_fields[4], slot_name_fields[5], slot_name_fields[6], slot_name_fields[7],
    slot_name_fields[8], slot_name_fields[9],
};

std::string slot_name(int slot) { return reinterpret_cast<const char*>(slot_names[slot]); }

int parse_slot(const std::string& text) {
    if (text.size() == 1 && text[0] >= '0' && text[0] <= '9') return text[0] - '0';
    const SlotFileName file = slot_file_of(text);
    return file.backup ? -1 : file.slot;
}

bool is_backup_name(const std::string& name) { return slot_file_of(name).backup; }
