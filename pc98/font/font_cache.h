// The built font ROM kept in the user's cache folder ($XDG_CACHE_HOME/zkedit, else
// ~/.cache/zkedit), so that a start-up reads one file instead of inflating and reading
// the fonts. A cache file names what it was built from (a key: the font folder and each
// font file's device, inode, size and modification and change times) and carries a
// checksum of all of it; a file that is damaged, of another layout or of other font
// files is never used. It is written to a new file beside it and renamed over it, so a
// reader sees the old cache or the new one, never a part of either.
#pragma once

#include <memory>
#include <string>

#include "pc98/font/font_rom.h"

namespace pc98 {

// The cache file; "" when there is no cache folder (no HOME, a relative XDG_CACHE_HOME).
std::string font_cache_path();
// The ROM in the cache file when it is whole and its key is `key`; nullptr otherwise.
std::shared_ptr<const FontRom> read_font_cache(const std::string& path, const std::string& key);
// Writes the ROM and its key (making the cache folder); false when it cannot, which
// only costs the next start-up the build.
bool write_font_cache(const std::string& path, const std::string& key, const FontRom& rom);

}  // namespace pc98
