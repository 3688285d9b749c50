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

#include "host/verbs.h"

namespace host {

int verb_list(const VerbArgs& args);
int verb_dump(const VerbArgs& args);
int verb_get(const VerbArgs& args);
int verb_set(const VerbArgs& args);
int verb_from_json(const VerbArgs& args);

}  // namespace host
