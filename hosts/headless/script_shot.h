// The file a headless `shot` writes: a new file, or an earlier PNG replaced. A shot
// never writes through a symbolic link (a dangling one included) and never replaces a
// file that is not a PNG (a slot file, a backup, a font; a folder, FIFO or device), an
// absolute name included, so a script can only ever lose an earlier picture.
#pragma once

#include <cstdio>
#include <string>

namespace host {

// Opens `path` for writing as above, emptied; nullptr with `error` set when it may not.
std::FILE* open_script_shot(const std::string& path, std::string& error);

}  // namespace host
