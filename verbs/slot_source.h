// A slot's image wherever copy and diff may take it from: an operand SOURCE is
//
//   SLOT                 a slot of the verb's PLACE (0-9, SAVE3.ZKN in any case)
//   PATH/SAVEn.ZKN       the slot file of another folder (a path with a '/')
//   IMAGE::SAVEn.ZKN     a slot of a disk image, IMAGE::FOLDER/SAVEn.ZKN one of a folder in it
//
// each of them also followed by @VERSION, a kept version of that slot (a stamp as
// history shows it, or any unique beginning of one: 1@20261220-1005). A slot is read as
// the editor loads it; a version is the slot file's bytes as they were kept.
#pragma once

#include <optional>
#include <string>

#include "save/save.h"
#include "cli/place.h"
#include "verbs/verbs.h"

namespace host {

struct SlotSource {
    std::optional<std::string> place;   // another place; none: the verb's PLACE
    int slot = -1;
    std::string version;                // a beginning of a stamp; empty: the slot file
    std::string text;                   // as written, for messages
};

// The source an operand names; none when it names no slot (a PLACE, say).
std::optional<SlotSource> parse_slot_source(const std::string& text);

// What a source holds. A source of the verb's place is read on the machine that `run`
// set up on it (set_up, under the lock its writer holds) when there is one; any other
// through a machine of its own, which needs that no machine exists: the verb's place is
// then `verb_place` (none: the default PLACE). Fails as dump does: 4 no such slot file
// or version, 1 one that cannot be read or is too short to be a save.
SaveImage read_slot_source(const VerbRun& run, const SlotSource& source, const std::optional<std::string>& verb_place);

}  // namespace host
