// The verbs of the history (history.h): `history` lists the kept versions of a place's
// slots, newest first, each with a summary, what changed from the version before and
// whether it holds the same bytes as the slot file now (the newest of a slot also how the
// slot file differs from it, as set and diff say it); `restore` puts one back (by default the newest that differs from the
// slot file now), keeping what the slot file holds first, under the place's lock. A
// VERSION is a stamp as `history` shows it, or any unique beginning of one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "safety/history.h"
#include "verbs/verbs.h"

namespace host {

int verb_history(VerbRun& run);
int verb_restore(VerbRun& run);

// The one version among `versions` whose stamp begins with `name`, of the slot file
// `file` (for messages): status 4 when none does, a usage failure naming the first of
// them when several do.
const Version& named_version(const std::vector<Version>& versions, const std::string& name,
                             const std::string& file);
// What the version's file holds; a file that cannot be read, or holds more than a slot
// file may (16 MiB, never read), ends the verb with status 1 and one line naming the
// version's file, `after` at its end.
std::vector<uint8_t> version_bytes(const Version& version, const std::string& after = "");
// The file's whole contents replaced by `bytes` (a new file when there is none), through
// the current machine's file services, so that the history and the whole-file rules
// apply; false when it cannot be written.
bool write_whole(const std::string& file, const std::vector<uint8_t>& bytes);

}  // namespace host
