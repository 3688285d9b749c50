// The verbs that work on a slot and another one: `copy` writes a slot's image onto a
// slot (a missing one included) as set writes, and `diff` shows how two slots differ,
// field by field in the keys of set. Either side may be a slot of the verb's PLACE, a
// slot file of another place or a kept version (slot_source.h).
#pragma once

#include "verbs/verbs.h"

namespace host {

int verb_copy(VerbRun& run);
// 0 when the two are the same, 1 when they differ (as cmp and diff do).
int verb_diff(VerbRun& run);

}  // namespace host
