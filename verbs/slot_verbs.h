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

int verb_list(const VerbArgs& args);
int verb_dump(const VerbArgs& args);
int verb_get(const VerbArgs& args);
int verb_set(const VerbArgs& args);
int verb_from_json(const VerbArgs& args);

// Reads slot `t` as the editor loads it, lets `edit` change it (edit throws VerbFailure
// for what it refuses, before anything is written) and writes it as the editor's save
// does, holding the place's lock, the slot file's old bytes kept in the history; prints
// the changes and what was written. With `may_create`, a slot file missing in the place
// is made from what `edit` makes of a blank image. Returns the exit status.
int write_slot(const VerbArgs& args, const SlotTarget& t, bool dry_run,
               const std::function<void(SaveImage&)>& edit, bool may_create = false);
// Slot `t` on the machine that works on its place now; fails as dump does (4 missing,
// 1 unreadable or too short).
SaveImage read_slot_image(const SlotTarget& t);

}  // namespace host
