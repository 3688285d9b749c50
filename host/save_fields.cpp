/*
 * Turns fields of a save image into text fit for printing, and tells whether its items or
 * expansions already equal what the editor's own setters write.
 */
#include "host/save_fields.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/console.h"

namespace host {

std::string field_text(const uint8_t* field, size_t size) {
    const auto* end = std::find(field, field + size, uint8_t{0});
    return pc98::sjis_to_utf8(std::string(field, end));
}

std::string name_text(const uint8_t* field, size_t size) {
    std::string text = field_text(field, size);
    // For a field of blanks only, the search gives npos, and npos + 1 wraps to 0, so the whole
    // text goes.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

std::string printable(const std::string& utf8) {
    std::string out;
    for (const char c : utf8) {
        const auto b = static_cast<uint8_t>(c);
        // The backslash is escaped as well, so that a literal \x1B in a name cannot be mistaken
        // for an escaped ESC byte.
        if (b < 0x20 || b == 0x7F || b == '\\') {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", b);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out;
}

// Runs the setter on a copy and compares just the item flags, so the answer follows the setter if
// what it writes changes.
bool items_all_set(const SaveImage& image) {
    SaveImage set = image;
    set_all_items(&set);
    return std::memcmp(set.item_flags, image.item_flags, sizeof image.item_flags) == 0;
}

bool expansions_all_set(const SaveImage& image) {
    SaveImage set = image;
    set_all_expansions(&set);
    return std::memcmp(set.expansions, image.expansions, sizeof image.expansions) == 0;
}

}  // namespace host
