#include "platform/dos_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "platform_fixture.h"

namespace {

namespace fs = std::filesystem;
using pc98::OpenMode;

class FilesTest : public test::MachineTest {
protected:
    FilesTest() {
        char pattern[] = "/tmp/zkedit-files-XXXXXX";
        dir = mkdtemp(pattern);
        pc98::MachineConfig config = test::test_config();
        config.current_directory = dir;
        remake(config);
    }
    ~FilesTest() override {
        m.reset();
        std::error_code ec;
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir, ec);
    }
    void put(const std::string& name, const std::string& bytes, const std::string& in = "") {
        fs::create_directories(fs::path(dir) / in);
        std::ofstream(fs::path(dir) / in / name, std::ios::binary) << bytes;
    }
    std::string get(const std::string& name) {
        std::ifstream f(fs::path(dir) / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(f), {}};
    }
    std::string read_all(int16_t h) {
        std::string s(4096, '\0');
        const int32_t n = pc98::dos_read(h, s.data(), static_cast<uint16_t>(s.size()));
        s.resize(n < 0 ? 0 : static_cast<size_t>(n));
        return s;
    }
    void make_read_only(const std::string& name) { ::chmod((fs::path(dir) / name).c_str(), 0444); }
    size_t files_in_dir() { return static_cast<size_t>(std::distance(fs::directory_iterator(dir), {})); }

    std::string dir;
};

TEST_F(FilesTest, NamesMatchWithoutRegardToCase) {
    put("save0.zkn", "lower");
    put("Save1.ZKN", "mixed");
    put("SAVE2.ZKN", "upper");
    const std::pair<const char*, const char*> cases[] = {
        {"SAVE0.ZKN", "lower"}, {"save0.zkn", "lower"}, {"SaVe0.ZkN", "lower"},
        {"SAVE1.ZKN", "mixed"}, {"save2.zkn", "upper"},
    };
    for (const auto& [name, content] : cases) {
        const int16_t h = pc98::dos_open(name, OpenMode::read);
        ASSERT_GE(h, 0) << name;
        EXPECT_EQ(read_all(h), content) << name;
        EXPECT_EQ(pc98::dos_close(h), 0);
        EXPECT_TRUE(pc98::dos_file_exists(name)) << name;
    }
    EXPECT_EQ(pc98::dos_open("SAVE3.ZKN", OpenMode::read), -1);
    EXPECT_FALSE(pc98::dos_file_exists("SAVE3.ZKN"));
}

TEST_F(FilesTest, AnExactMatchComesFirst) {
    put("ank.fnt", "lower");
    put("ANK.FNT", "upper");
    const int16_t h = pc98::dos_open("ANK.FNT", OpenMode::read);
    EXPECT_EQ(read_all(h), "upper");
}

TEST_F(FilesTest, CreatingOverAnotherCaseReusesThatFile) {
    put("save0.old", "old backup, longer");
    const int16_t h = pc98::dos_create("SAVE0.old");
    ASSERT_GE(h, 0);
    EXPECT_EQ(pc98::dos_write_file(h, "new", 3), 3);
    pc98::dos_close(h);
    EXPECT_EQ(files_in_dir(), 1u);
    EXPECT_EQ(get("save0.old"), "new");
}

TEST_F(FilesTest, OpenOrCreateNeverTruncates) {
    put("save0.old", "0123456789");
    int16_t h = pc98::dos_open_or_create("SAVE0.OLD", OpenMode::write);
    ASSERT_GE(h, 0);
    EXPECT_EQ(pc98::dos_write_file(h, "ab", 2), 2);
    pc98::dos_close(h);
    EXPECT_EQ(get("save0.old"), "ab23456789");

    h = pc98::dos_open_or_create("SAVE1.old", OpenMode::write);
    ASSERT_GE(h, 0);
    EXPECT_EQ(pc98::dos_write_file(h, "x", 1), 1);
    EXPECT_EQ(pc98::dos_commit(h), 0);
    pc98::dos_close(h);
    EXPECT_EQ(get("SAVE1.old"), "x");
    struct stat st;
    ASSERT_EQ(::stat((fs::path(dir) / "SAVE1.old").c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IWUSR);   // an ordinary, writable file
}

TEST_F(FilesTest, ReadOnlyFilesRefuseWriting) {
    put("SAVE0.ZKN", "keep");
    make_read_only("SAVE0.ZKN");
    struct Case {
        const char* what;
        int16_t handle;
        bool opens;
    };
    const Case cases[] = {
        {"open read", pc98::dos_open("save0.zkn", OpenMode::read), true},
        {"open write", pc98::dos_open("save0.zkn", OpenMode::write), false},
        {"open read/write", pc98::dos_open("save0.zkn", OpenMode::read_write), false},
        {"create", pc98::dos_create("SAVE0.ZKN"), false},
        {"open or create", pc98::dos_open_or_create("SAVE0.ZKN", OpenMode::read_write), false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.handle >= 0, c.opens) << c.what;
    EXPECT_EQ(get("SAVE0.ZKN"), "keep");
}

TEST_F(FilesTest, AFolderWithoutWritePermissionTakesNoNewFile) {
    ::chmod(dir.c_str(), 0555);
    EXPECT_EQ(pc98::dos_create("NEW.TXT"), -1);
    EXPECT_EQ(pc98::dos_open_or_create("NEW.TXT", OpenMode::write), -1);
    ::chmod(dir.c_str(), 0755);
    EXPECT_EQ(files_in_dir(), 0u);
}

TEST_F(FilesTest, ReadWriteAndSeek) {
    put("DATA.BIN", "0123456789");
    const int16_t h = pc98::dos_open("data.bin", OpenMode::read_write);
    ASSERT_GE(h, 0);
    char buf[4] = {};
    EXPECT_EQ(pc98::dos_read(h, buf, 4), 4);
    EXPECT_EQ(std::string(buf, 4), "0123");
    EXPECT_EQ(pc98::dos_seek(h, 0, 0), 0);
    EXPECT_EQ(pc98::dos_write_file(h, "AB", 2), 2);
    EXPECT_EQ(pc98::dos_seek(h, -1, 2), 9);
    EXPECT_EQ(pc98::dos_read(h, buf, 4), 1);
    EXPECT_EQ(pc98::dos_seek(h, 2, 1), 12);
    EXPECT_EQ(pc98::dos_seek(h, -20, 1), -1);
    EXPECT_EQ(pc98::dos_write_file(h, "", 0), 0);   // no truncation at the file pointer
    EXPECT_EQ(pc98::dos_close(h), 0);
    EXPECT_EQ(get("DATA.BIN"), "AB23456789");
}

TEST_F(FilesTest, BadHandlesFail) {
    char b;
    EXPECT_EQ(pc98::dos_read(99, &b, 1), -1);
    EXPECT_EQ(pc98::dos_write_file(99, &b, 1), -1);
    EXPECT_EQ(pc98::dos_seek(99, 0, 0), -1);
    EXPECT_EQ(pc98::dos_commit(99), -1);
    EXPECT_EQ(pc98::dos_close(99), -1);
    put("A", "a");
    const int16_t h = pc98::dos_open("A", OpenMode::read);
    EXPECT_EQ(pc98::dos_close(h), 0);
    EXPECT_EQ(pc98::dos_close(h), -1);
    EXPECT_EQ(pc98::dos_open("", OpenMode::read), -1);
}

TEST_F(FilesTest, HandlesStartAfterTheStandardOnesAndAreReused) {
    put("A", "a");
    const int16_t a = pc98::dos_open("A", OpenMode::read);
    const int16_t b = pc98::dos_open("A", OpenMode::read);
    EXPECT_EQ(a, 5);
    EXPECT_EQ(b, 6);
    pc98::dos_close(a);
    EXPECT_EQ(pc98::dos_open("A", OpenMode::read), 5);
}

TEST_F(FilesTest, PathEntriesComeFromTheVariableInOrder) {
    struct Case {
        std::string variable;
        std::vector<std::string> entries;
    };
    const std::string cwd = fs::current_path().string();
    const Case cases[] = {
        {"", {}},
        {"/usr/bin", {"/usr/bin"}},
        {"/a:/b/c::/d", {"/a", "/b/c", "/d"}},
        {":/a:", {"/a"}},
        {"rel/dir:/x", {cwd + "/rel/dir", "/x"}},
    };
    for (const Case& c : cases) {
        pc98::MachineConfig config = test::test_config();
        config.path_variable = c.variable;
        remake(config);
        std::vector<std::string> got;
        for (size_t i = 0; i < pc98::dos_path_count(); ++i) got.push_back(pc98::dos_path_entry(i));
        EXPECT_EQ(got, c.entries) << c.variable;
    }
    EXPECT_EQ(pc98::dos_path_entry(pc98::dos_path_count()), nullptr);
}

TEST_F(FilesTest, AFileIsFoundThroughAPathEntry) {
    put("save4.zkn", "from path", "bin");
    pc98::MachineConfig config = test::test_config();
    config.current_directory = dir;
    config.path_variable = dir + "/bin";
    remake(config);
    EXPECT_FALSE(pc98::dos_file_exists("SAVE4.ZKN"));
    for (const char* sep : {"\\", "/"}) {
        const std::string full = std::string(pc98::dos_path_entry(0)) + sep + "SAVE4.ZKN";
        const int16_t h = pc98::dos_open(full.c_str(), OpenMode::read_write);
        ASSERT_GE(h, 0) << full;
        EXPECT_EQ(read_all(h), "from path");
        pc98::dos_close(h);
    }
    const int16_t h = pc98::dos_open("BIN\\save4.zkn", OpenMode::read);   // relative folder
    EXPECT_GE(h, 0);
}

TEST_F(FilesTest, OpenFilesAreClosedWithTheMachine) {
    put("A", "a");
    auto open_fds = [] { return std::distance(fs::directory_iterator("/proc/self/fd"), {}); };
    const auto before = open_fds();
    for (int i = 0; i < 3; ++i) ASSERT_GE(pc98::dos_open("A", OpenMode::read), 0);
    EXPECT_EQ(open_fds(), before + 3);
    m.reset();
    EXPECT_EQ(open_fds(), before);
}

}  // namespace
