// zk_glossary FORM [FILE]: the glossary of the program's screens (host/glossary.h) as the
// manual page's section (roff), the README's table (markdown) or the web page's script
// (js), on standard output or into FILE.
#include <cstdio>
#include <fstream>
#include <string>

#include "cli/glossary.h"

int main(int argc, char** argv) {
    const std::string form = argc == 2 || argc == 3 ? argv[1] : "";
    std::string out;
    if (form == "roff") out = host::glossary_roff();
    else if (form == "markdown") out = host::glossary_markdown();
    else if (form == "json") out = host::glossary_json() + "\n";
    else if (form == "js") out = "window.ZK_GLOSSARY = " + host::glossary_json() + ";\n";
    else {
        std::fprintf(stderr, "usage: zk_glossary roff|markdown|json|js [FILE]\n");
        return 2;
    }
    if (argc == 3) {
        std::ofstream file(argv[2], std::ios::binary);
        file << out;
        if (!file.flush()) {
            std::fprintf(stderr, "zk_glossary: cannot write %s\n", argv[2]);
            return 1;
        }
        return 0;
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}
