#include "cli/whole_input.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

TEST(WholeInput, ReadWholeOrWhyNot) {
    const fs::path file = fs::temp_directory_path() / ("zk_script_" + std::to_string(::getpid()));
    std::ofstream(file, std::ios::binary) << std::string("key a\n\0shot b.png\n", 19);
    const struct {
        std::string name;
        std::string why;     // "" for read
        std::string text;
    } cases[] = {
        {file.string(), "", std::string("key a\n\0shot b.png\n", 19)},
        {"/nonexistent/script", std::strerror(ENOENT), ""},
        {fs::temp_directory_path().string(), "it is a folder", ""},
        {"/dev/zero", "it is larger than 64 MiB", ""},     // ends instead of growing
        {"/proc/self/mem", std::strerror(EIO), ""},        // a read that fails
        {"/dev/null", "", ""},                             // empty is a script too
    };
    for (const auto& c : cases) {
        std::string text = "left over";
        EXPECT_EQ(host::read_whole_input(c.name, host::SCRIPT_MAX_BYTES, true, text), c.why) << c.name;
        if (c.why.empty()) {
            EXPECT_EQ(text, c.text) << c.name;
        }
    }
    // The caller's own limit: the JSON of from-json takes at most 1 MiB.
    std::string text;
    EXPECT_EQ(host::read_whole_input(file.string(), 18, true, text), "it is larger than 18 bytes");
    EXPECT_EQ(host::read_whole_input(file.string(), 19, true, text), "");
    EXPECT_EQ(host::read_whole_input("/dev/zero", size_t{1} << 20, true, text), "it is larger than 1 MiB");
    fs::remove(file);
}

TEST(WholeInput, StandardInputClosedOrRead) {
    const int saved = ::dup(STDIN_FILENO);
    ASSERT_GE(saved, 0);
    std::string text;
    ::close(STDIN_FILENO);
    EXPECT_EQ(host::read_whole_input("-", host::SCRIPT_MAX_BYTES, true, text), "standard input is closed");
    // Closed at the start, and descriptor 0 taken by a file since: that is not the script.
    const int taken = ::open("/dev/zero", O_RDONLY);
    ASSERT_EQ(taken, STDIN_FILENO);
    EXPECT_EQ(host::read_whole_input("-", host::SCRIPT_MAX_BYTES, false, text), "standard input is closed");
    ::close(taken);

    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);   // takes descriptor 0 as the read end
    ASSERT_EQ(pipe_ends[0], STDIN_FILENO);
    ASSERT_EQ(::write(pipe_ends[1], "wait 5\n", 7), 7);
    ::close(pipe_ends[1]);
    EXPECT_EQ(host::read_whole_input("-", host::SCRIPT_MAX_BYTES, true, text), "");
    EXPECT_EQ(text, "wait 5\n");

    ASSERT_EQ(::dup2(saved, STDIN_FILENO), STDIN_FILENO);
    ::close(saved);
}

}  // namespace
