// The verbs that read and write slots: list, dump, get, set and from-json. Each takes
// the verb's parsed arguments, runs on a machine without display (verbs.h) and returns
// the exit status, or throws VerbFailure.
//
// Readers find a slot as the editor does (the place, then PATH). Writers read it as
// the editor loads it and write it with the editor's save (app/): the backup SAVEn.old
// with the bytes as read, then the slot file in the place, each whole and flushed.
// Every value is checked before anything is written; --dry-run prints the changes and
// writes nothing.
#pragma once

#include <functional>

#include "save/save.h"
#include "verbs/verbs.h"

namespace host {

int verb_list(VerbRun& run);
int verb_dump(VerbRun& run);
int verb_get(VerbRun& run);
int verb_set(VerbRun& run);
int verb_from_json(VerbRun& run);

// Sets up the verb's place on slot `t`'s place (set_up: locked, then mounted, a machine
// keeping the history), reads slot `t` as the editor loads it, lets `edit` change it
// (edit throws VerbFailure for what it refuses, before anything is written) and, unless
// --dry-run, writes it as the editor's save does (refuse_other_writers first); prints
// the changes and what was written. With `may_create`, a slot file missing in the place
// is made from what `edit` makes of a blank image. Returns the exit status.
int write_slot(VerbRun& run, const SlotTarget& t, const std::function<void(SaveImage&)>& edit,
               bool may_create = false);
// Slot `t` on the machine that works on its place now; fails as dump does (4 missing,
// 1 unreadable or too short).
SaveImage read_slot_image(const SlotTarget& t);

}  // namespace host
