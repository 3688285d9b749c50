// zkedit.exe: the editor program run by the hosts, its arguments taken as the system
// holds them (UTF-16) and handed on in UTF-8, as on Linux.
#include <cstring>
#include <string>
#include <vector>

#include "app/app.h"
#include "storage/wide_path.h"
#include "zkedit/entry.h"

int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) args.push_back(pc98::utf8(argv[i]));
    // The program is "zkedit" in what it says, as the user types it.
    if (!args.empty() && args[0].size() > 4 && _stricmp(args[0].c_str() + args[0].size() - 4, ".exe") == 0)
        args[0].resize(args[0].size() - 4);
    std::vector<char*> pointers;
    for (std::string& arg : args) pointers.push_back(arg.data());
    pointers.push_back(nullptr);
    return host::main(argc, pointers.data(), zkedit_main, program_reset);
}
