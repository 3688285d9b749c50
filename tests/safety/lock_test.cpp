// The place lock: one holder at a time, within a process and across processes; the
// holder named; released when its holder goes, however it ends; and the editor refusing
// to start on a place another zkedit holds.
#include "safety/lock.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "cli/exit_status.h"
#include "zkedit/entry.h"

namespace {

namespace fs = std::filesystem;
using host::LockAttempt;

class PlaceLocks : public ::testing::Test {
protected:
    PlaceLocks() {
        std::string pattern = (fs::temp_directory_path() / "zk_lock_XXXXXX").string();
        root = mkdtemp(pattern.data());
        std::ofstream(root / "game.hdi") << "image";
    }
    ~PlaceLocks() override {
        for (pid_t pid : children) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        fs::remove_all(root);
    }
    // A child process that takes the lock on `place`, says so through a pipe and then
    // holds it until it is killed.
    pid_t holder(const fs::path& place) {
        int fds[2];
        EXPECT_EQ(pipe(fds), 0);
        const pid_t pid = fork();
        if (pid == 0) {
            LockAttempt a = host::lock_place(place);
            const char taken = a.result == LockAttempt::taken;
            if (write(fds[1], &taken, 1) != 1) _exit(1);
            for (;;) pause();
        }
        close(fds[1]);
        char taken = 0;
        EXPECT_EQ(read(fds[0], &taken, 1), 1);
        close(fds[0]);
        EXPECT_TRUE(taken);
        children.push_back(pid);
        return pid;
    }
    void end(pid_t pid) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        children.erase(std::find(children.begin(), children.end(), pid));
    }

    fs::path root;
    std::vector<pid_t> children;
};

// A folder and an image file alike: a second lock is refused and names the holder, and
// the place is free again once the holder let it go or died.
TEST_F(PlaceLocks, OneHolderAtATimeNamedAndFreedWhenItGoes) {
    for (const fs::path& place : {root, root / "game.hdi"}) {
        SCOPED_TRACE(place);
        LockAttempt first = host::lock_place(place);
        ASSERT_EQ(first.result, LockAttempt::taken) << first.error;
        EXPECT_TRUE(first.lock.held());
        LockAttempt second = host::lock_place(place);
        EXPECT_EQ(second.result, LockAttempt::busy);
        EXPECT_EQ(second.holder, getpid());
        first.lock.release();
        EXPECT_EQ(host::lock_place(place).result, LockAttempt::taken);

        const pid_t other = holder(place);
        LockAttempt busy = host::lock_place(place);
        EXPECT_EQ(busy.result, LockAttempt::busy);
        EXPECT_EQ(busy.holder, other);
        end(other);   // killed: the system lets the lock go
        EXPECT_EQ(host::lock_place(place).result, LockAttempt::taken);
    }
    // Places apart do not stand in each other's way, and a place that is none is said.
    LockAttempt a = host::lock_place(root);
    EXPECT_EQ(host::lock_place(root / "game.hdi").result, LockAttempt::taken);
    const LockAttempt none = host::lock_place(root / "missing");
    EXPECT_EQ(none.result, LockAttempt::unsupported);
    EXPECT_FALSE(none.error.empty());
    EXPECT_EQ(fs::directory_iterator(root)->path().filename(), "game.hdi");   // nothing left there
}

// The editor on a folder that another zkedit holds ends at once with status 1 and one
// line naming that process, before anything of the program runs.
TEST_F(PlaceLocks, TheEditorEndsAtOnceOnAPlaceInUse) {
    const pid_t other = holder(root);
    static bool program_ran;
    program_ran = false;
    std::string dir = root.string(), script = (root / "script").string();
    std::ofstream(script) << "key ESC\n";
    char zkedit[] = "zkedit", flag[] = "--script";
    char* argv[] = {zkedit, flag, script.data(), dir.data(), nullptr};
    testing::internal::CaptureStderr();
    const int status = host::main(4, argv, [] { return program_ran = true, 0; });
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, host::EXIT_HOST_FAILURE);
    EXPECT_FALSE(program_ran);
    EXPECT_EQ(err, "zkedit: '" + dir + "' is in use by another zkedit (process " +
                       std::to_string(other) + ")\n");
}

}  // namespace
