// The real zkedit run by the whole-program tests on disk images: the binary named by
// $ZKEDIT, started in a folder with its history there, its status, stdout and stderr
// kept apart.
#pragma once

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "disk_fixture.h"

namespace disktest {

inline const std::string ZKEDIT = std::getenv("ZKEDIT") ? std::getenv("ZKEDIT") : "zkedit";

struct Outcome {
    int status = -1;
    std::string out, err;
};

// zkedit with the arguments (each quoted), in folder `dir`, its history of saves in
// dir/state (or `state`); its stderr goes through dir/.err. With a `trace` file, run
// under strace, which writes there the files zkedit opened and its fcntl calls (leases
// among them).
inline Outcome zkedit(const std::string& dir, const std::vector<std::string>& args, const std::string& trace = "",
                      const std::string& state = "") {
    // A sanitizer build's leak check cannot run under ptrace, and would fail the run.
    const std::string traced = trace.empty() ? ""
                                             : "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" "
                                               "strace -f -qq -e trace=openat,fcntl -o '" + trace + "' ";
    std::string command = "cd '" + dir + "' && XDG_STATE_HOME='" + (state.empty() ? dir + "/state" : state) + "' " + traced + "'" + ZKEDIT + "'";
    for (const std::string& a : args) command += " '" + a + "'";
    Outcome r;
    r.out = run("(" + command + " 2>'" + dir + "/.err')", &r.status);
    std::ifstream err(dir + "/.err");
    r.err.assign(std::istreambuf_iterator<char>(err), {});
    return r;
}

}  // namespace disktest
