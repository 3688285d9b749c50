// Text from outside (a script's words, a command line's arguments, names from a save or
// a folder) inside a one-line message: every byte that cannot be printed shown as \xHH
// (control bytes, NUL and DEL included, and bytes that are not part of valid UTF-8), and
// a backslash as \\, so that a message is never cut short, never drives the terminal,
// and names exactly the bytes it was given. On Windows, where a backslash separates the
// names of a path (C:\Users\me\SAVE1.ZKN), it is shown as itself, and only where an x
// and two hexadecimal digits follow it, as \x5C: there \xHH is the one escape, and every
// other backslash is itself.
#pragma once

#include <string>
#include <string_view>

namespace text {

std::string printable(std::string_view text);
// The same quoted as 'text'.
std::string quote(std::string_view text);

// Whether a backslash is shown as itself (Windows: quote_win32.cpp) or as \\ (quote_posix.cpp).
extern const bool BACKSLASH_SHOWN_AS_IS;

}  // namespace text
