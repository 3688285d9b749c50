#include "cli/exit_status.h"

namespace host {

std::string exit_status_text() {
    return "Exit status: 0 done (the editor: the program's own when it ends by itself);\n"
           "1 an I/O, image or lock failure, a file open for writing in another program,\n"
           "output that did not all go out, or no font or window for the editor; 2 a usage\n"
           "error (bad option, key, value, JSON or script); 3 a headless script ran out while\n"
           "the program waits for input; 4 no such slot file (or version).\n";
}

}  // namespace host
