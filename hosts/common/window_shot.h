// Where the window hosts' screenshots (F12) go: the folder given by --shot-dir, else the
// user's pictures folder (on Linux XDG_PICTURES_DIR, from the environment or from the
// user's user-dirs.dirs, else ~/Pictures; on Windows the Pictures known folder), else the
// working directory. A shot takes the first
// free name zkedit-shot-N.png there and never replaces anything: a name that exists,
// as a file, a folder or a link (one that points nowhere too), is passed over.
#pragma once

#include <string>

namespace host {

// The user's pictures folder as described above; "." when there is none.
std::string pictures_folder();

// Creates the first free zkedit-shot-N.png in `folder` (N from 1) and returns its path,
// or "" with `error` set when none can be created.
std::string claim_window_shot(const std::string& folder, std::string& error);

}  // namespace host
