// What the command line's own text turns into on stderr: every argument that reaches a
// message is shown through the one quote function, so that no control byte of it gets
// to the terminal (an ESC would start an escape sequence there).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/exit_status.h"
#include "zkedit/entry.h"

namespace {

const std::string ESC = "\x1B";

// Runs the entry on `args` (argv[0] first) and returns what it wrote to stderr.
std::string stderr_of(std::vector<std::string> args, int& status) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    static bool program_ran;
    program_ran = false;
    testing::internal::CaptureStderr();
    status = host::main(static_cast<int>(args.size()), argv.data(), [] { return program_ran = true, 0; });
    EXPECT_FALSE(program_ran);
    return testing::internal::GetCapturedStderr();
}

TEST(Messages, OutsideTextReachesStderrQuoted) {
    const struct {
        std::vector<std::string> argv;
        std::string line;
    } cases[] = {
        {{"zkedit", "--bogus" + ESC + "[31m"},
         "zkedit: unknown option '--bogus\\x1B[31m'; see zkedit --help\n"},
        {{"zkedit", "--scale=" + ESC},
         "zkedit: bad value '\\x1B' for --scale (a whole number from 1 to 16); see zkedit --help\n"},
        {{"zkedit", "--partition", "1" + ESC},
         "zkedit: bad value '1\\x1B' for --partition (a whole number from 1 to 16); see zkedit --help\n"},
        {{"zkedit", "/", "b" + ESC},
         "zkedit: more than one folder given: '/' and 'b\\x1B'; see zkedit --help\n"},
        {{"zkedit", "/nonexistent" + ESC}, "zkedit: '/nonexistent\\x1B' does not exist\n"},
        {{"zkedit", "--shot-dir", "x" + ESC, "--script", "-", "/"},
         "zkedit: 'x\\x1B' (--shot-dir) does not exist\n"},
        {{"zkedit", "--shot-dir", "/proc/self/stat", "--script", "-", "/"},
         "zkedit: '/proc/self/stat' (--shot-dir) is not a folder\n"},
        {{"zk" + ESC + "edit", "--bogus"}, "zk\\x1Bedit: unknown option '--bogus'; see zk\\x1Bedit --help\n"},
        {{"zkedit", "list", "--bogus" + ESC},
         "zkedit list: unknown option '--bogus\\x1B'; see zkedit list --help\n"},
        {{"zkedit", "get", ESC, "weapons.1.power"},
         "zkedit get: bad SLOT '\\x1B' (0-9 or a slot file name such as SAVE3.ZKN); see zkedit get --help\n"},
    };
    for (const auto& c : cases) {
        int status = 0;
        EXPECT_EQ(stderr_of(c.argv, status), c.line) << c.argv[1];
        EXPECT_EQ(status, host::EXIT_USAGE) << c.argv[1];
    }
}

}  // namespace
