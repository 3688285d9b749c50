// The zkedit binary: the editor program run by the hosts.
#include "app/app.h"
#include "zkedit/entry.h"

int main(int argc, char** argv) { return host::main(argc, argv, zkedit_main, program_reset); }
