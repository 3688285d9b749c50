// The save image's fields as the command-line verbs show them: the text of a name or
// suffix field as UTF-8, text made safe for a terminal, and whether the items or the
// expansions hold what the editor's switches write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/app.h"

namespace host {

// The Shift-JIS text of a field up to its NUL (the whole field when it has none), as
// UTF-8; bytes that do not decode become U+FFFD.
std::string field_text(const uint8_t* field, size_t size);
// The same without the blanks the game pads a name with.
std::string name_text(const uint8_t* field, size_t size);
// UTF-8 text with its control characters written as \xNN, so that printing it cannot
// drive the terminal.
std::string printable(const std::string& utf8);

bool items_all_set(const SaveImage& image);
bool expansions_all_set(const SaveImage& image);

}  // namespace host
