#include <cstdlib>

#include "safety/history.h"

namespace host {

const char* const NO_HISTORY_FOLDER = "neither XDG_STATE_HOME nor HOME is set";

std::string history_folder() {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state != nullptr && state[0] == '/') return std::string(state) + "/zkedit/history";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != 0) return std::string(home) + "/.local/state/zkedit/history";
    return {};
}

}  // namespace host
