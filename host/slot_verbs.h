// The verbs that read and write slots: list, dump, get, set and from-json. Each takes
// the verb's parsed arguments, runs on a machine without display (verbs.h) and returns
// the exit status, or throws VerbFailure.
#pragma once

#include "host/verbs.h"

namespace host {

int verb_list(const VerbArgs& args);

}  // namespace host
