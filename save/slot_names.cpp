// The ten slot names, and a slot number from the way the command line writes a slot.
#include <cstring>
#include <string>

#include "save/save.h"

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

namespace {

// The digit of `text` where `pattern` (lower case, '?' a digit) has its '?', matching in
// any case; -1 when it does not match.
int match_slot_name(const std::string& text, const char* pattern) {
    if (text.size() != std::strlen(pattern)) return -1;
    int slot = -1;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (pattern[i] == '?') {
            if (c < '0' || c > '9') return -1;
            slot = c - '0';
        } else if ((c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c) != pattern[i]) {
            return -1;
        }
    }
    return slot;
}

}  // namespace

int parse_slot(const std::string& text) {
    if (text.size() == 1 && text[0] >= '0' && text[0] <= '9') return text[0] - '0';
    return match_slot_name(text, "save?.zkn");
}

bool is_backup_name(const std::string& name) { return match_slot_name(name, "save?.old") >= 0; }
