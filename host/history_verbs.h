// The verbs of the history (history.h): `history` lists the kept versions of a place's
// slots, newest first, each with a summary and whether it holds the same bytes as the
// slot file now; `restore` puts one back (by default the newest that differs from the
// slot file now), keeping what the slot file holds first, under the place's lock. A
// VERSION is a stamp as `history` shows it, or any unique beginning of one.
#pragma once

#include "host/verbs.h"

namespace host {

int verb_history(const VerbArgs& args);
int verb_restore(const VerbArgs& args);

}  // namespace host
