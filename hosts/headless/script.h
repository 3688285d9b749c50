// The headless script: one command a line, parsed as a whole before the program starts
// so that a bad line is reported before anything runs. Each command becomes one or more
// steps; the headless host carries out one step each time the program waits.
//
//   key NAME            an editing or function key, SHIFT+F1..F10, CTRL+A..Z, or one character
//   type TEXT           UTF-8 text, typed as its Shift-JIS bytes
//   bytes HH ...        raw console bytes in hexadecimal
//   move X Y            pointer to screen pixel (X, Y)
//   press BUTTON        left or right
//   release BUTTON
//   click BUTTON [X Y]  (move,) press, release
//   wait MS             the machine's clock moves on by MS milliseconds
//   shot FILE [pointer] PNG of the screen
//
// A line whose first non-blank character is '#' is a comment, and so is the rest of a
// line from a '#' that follows a blank, except in `type`, whose text is the whole rest
// of the line, and as the one character of `key #`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "pc98/console.h"

namespace host {

enum class Button : uint8_t { left, right };

struct KeyStep { pc98::HostKey key; };
struct CtrlStep { char letter; };                 // 'A'..'Z'
struct BytesStep { std::vector<uint8_t> bytes; }; // key characters, typed text, raw bytes
struct MoveStep { int x, y; };
struct ButtonStep { Button button; bool down; };
struct WaitStep { uint32_t ms; };
struct ShotStep { std::string file; bool pointer; };

using Action = std::variant<KeyStep, CtrlStep, BytesStep, MoveStep, ButtonStep, WaitStep, ShotStep>;

struct Step {
    int line;       // 1-based line of the script it came from
    Action action;
};

struct Script {
    std::vector<Step> steps;
};

// The steps of a whole script into `script`; false at the first bad line, with `error`
// "line N: ..." and no steps.
bool parse_script(const std::string& text, Script& script, std::string& error);

// The key of a `key` name (ESC, RETURN, ..., SHIFT+F10), matched without regard to case.
std::optional<pc98::HostKey> key_by_name(const std::string& name);

constexpr uint32_t WAIT_MAX_MS = 24u * 3600u * 1000u;

}  // namespace host
