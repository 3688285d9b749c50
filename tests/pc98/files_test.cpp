#include "pc98/dos_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "pc98_fixture.h"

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

// An open DOS file is held in memory: no host file stays open while it is, and the
// machine going drops it without writing what was not stored.
TEST_F(FilesTest, OpenFilesHoldNoHostFileAndGoWithTheMachine) {
    put("A", "a");
    auto open_fds = [] { return std::distance(fs::directory_iterator("/proc/self/fd"), {}); };
    const auto before = open_fds();
    for (int i = 0; i < 3; ++i) ASSERT_GE(pc98::dos_open("A", OpenMode::read_write), 0);
    EXPECT_EQ(open_fds(), before);
    EXPECT_EQ(pc98::dos_write_file(5, "b", 1), 1);
    m.reset();
    EXPECT_EQ(open_fds(), before);
    EXPECT_EQ(get("A"), "a");
}

// ---- Whole files ----------------------------------------------------------------------------

// Writes go to the file only at the commit or the close, all at once; a created file
// appears only then. Reads and seeks see the contents as written so far.
TEST_F(FilesTest, ContentsAreStoredWholeAtTheCommitOrTheClose) {
    put("SAVE0.ZKN", "0123456789");
    int16_t h = pc98::dos_open("SAVE0.ZKN", OpenMode::read_write);
    EXPECT_EQ(pc98::dos_write_file(h, "ab", 2), 2);
    EXPECT_EQ(get("SAVE0.ZKN"), "0123456789");
    EXPECT_EQ(pc98::dos_seek(h, 0, 0), 0);
    EXPECT_EQ(read_all(h), "ab23456789");
    EXPECT_EQ(pc98::dos_commit(h), 0);
    EXPECT_EQ(get("SAVE0.ZKN"), "ab23456789");
    EXPECT_EQ(pc98::dos_seek(h, 12, 0), 12);   // a write past the end fills with zeros
    EXPECT_EQ(pc98::dos_write_file(h, "z", 1), 1);
    EXPECT_EQ(pc98::dos_close(h), 0);
    EXPECT_EQ(get("SAVE0.ZKN"), std::string("ab23456789\0\0z", 13));

    h = pc98::dos_open_or_create("SAVE0.OLD", OpenMode::write);
    ASSERT_GE(h, 0);
    EXPECT_FALSE(fs::exists(fs::path(dir) / "SAVE0.OLD"));
    EXPECT_EQ(pc98::dos_read(h, nullptr, 0), -1);   // a write-only file cannot be read
    EXPECT_EQ(pc98::dos_close(h), 0);
    EXPECT_EQ(get("SAVE0.OLD"), "");   // made empty, as DOS makes it
    EXPECT_EQ(files_in_dir(), 2u);
}

class WholeFiles : public FilesTest {
protected:
    // Opens `name`, writes `bytes` from its start and commits; the commit's result.
    int16_t save(const char* name, const std::string& bytes, bool create = false) {
        const int16_t h = create ? pc98::dos_open_or_create(name, OpenMode::read_write)
                                 : pc98::dos_open(name, OpenMode::read_write);
        EXPECT_GE(h, 0) << name;
        if (pc98::dos_write_file(h, bytes.data(), uint16_t(bytes.size())) != int32_t(bytes.size())) {
            pc98::dos_close(h);
            return -1;
        }
        const int16_t r = pc98::dos_commit(h);
        pc98::dos_close(h);
        return r;
    }
    std::vector<std::string> names_in(const fs::path& folder) {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    static mode_t mode_of(const fs::path& p) {
        struct stat st {};
        ::stat(p.c_str(), &st);
        return st.st_mode & 07777;
    }
};

// Each step of a replacement and of a creation failing in turn: the DOS write, the new
// file's write and flush, the rename and the folder's flush. The file is old or new as
// a whole, only a failed folder flush leaves the new contents (in place, but not known
// to be on the disk), no new file is left beside it, and nothing is tried again at the
// close.
TEST_F(WholeFiles, EachFailingStepLeavesTheOldFileOrTheNewOneWhole) {
    struct Case {
        pc98::FileStep step;
        bool new_contents;
    };
    const Case cases[] = {
        {pc98::FileStep::write, false},   // the DOS write
        {pc98::FileStep::write, false},   // the new file's data (the 2nd write)
        {pc98::FileStep::flush, false},
        {pc98::FileStep::rename, false},
        {pc98::FileStep::folder_flush, true},
    };
    const std::string old_bytes = "old contents, longer than the new", new_bytes = "NEW";
    for (size_t n = 0; n < std::size(cases); ++n) {
        for (const bool creating : {false, true}) {
            SCOPED_TRACE(std::to_string(n) + (creating ? " creating" : " replacing"));
            fs::remove_all(fs::path(dir) / "SAVE1.ZKN");
            if (!creating) put("SAVE1.ZKN", old_bytes);
            const uint64_t nth = n == 1 ? 2 : 1;
            machine().files.faults.fail_nth(nth, cases[n].step);
            EXPECT_EQ(save("SAVE1.ZKN", new_bytes, creating), -1);
            EXPECT_EQ(machine().files.faults.countdown, 0u);
            const std::string expected = new_bytes + old_bytes.substr(creating ? 0 : 3);
            if (cases[n].new_contents) {
                EXPECT_EQ(get("SAVE1.ZKN"), creating ? new_bytes : expected);
            } else if (creating) {
                EXPECT_FALSE(fs::exists(fs::path(dir) / "SAVE1.ZKN"));
            } else {
                EXPECT_EQ(get("SAVE1.ZKN"), old_bytes);
            }
            const bool left = cases[n].new_contents || !creating;
            EXPECT_EQ(names_in(dir), left ? std::vector<std::string>{"SAVE1.ZKN"} : std::vector<std::string>{});
        }
    }
    // The same save without a fault goes through.
    put("SAVE1.ZKN", old_bytes);
    EXPECT_EQ(save("SAVE1.ZKN", new_bytes), 0);
    EXPECT_EQ(get("SAVE1.ZKN"), new_bytes + old_bytes.substr(3));
}

// The new file keeps the old one's permissions; a symbolic link keeps pointing where it
// did and its target gets the new contents.
TEST_F(WholeFiles, ReplacingKeepsPermissionsAndSymbolicLinks) {
    put("SAVE2.ZKN", "target", "real");
    ::chmod((fs::path(dir) / "real/SAVE2.ZKN").c_str(), 0640);
    fs::create_symlink("real/SAVE2.ZKN", fs::path(dir) / "SAVE2.ZKN");
    EXPECT_EQ(save("save2.zkn", "TAR"), 0);
    EXPECT_TRUE(fs::is_symlink(fs::path(dir) / "SAVE2.ZKN"));
    EXPECT_EQ(fs::read_symlink(fs::path(dir) / "SAVE2.ZKN"), "real/SAVE2.ZKN");
    EXPECT_EQ(get("real/SAVE2.ZKN"), "TARget");
    EXPECT_EQ(mode_of(fs::path(dir) / "real/SAVE2.ZKN"), 0640u);
    EXPECT_EQ(names_in(fs::path(dir) / "real"), std::vector<std::string>{"SAVE2.ZKN"});
}

// A file the host calls the program's own (a backup) is never written through a
// symbolic link of its name: wherever the link points (a file outside the folder,
// nothing, a folder), the new file takes the link's place and the target is untouched.
// Any other file that is a link still has its target replaced.
TEST_F(WholeFiles, AnOwnFileReplacesALinkInItsNameNeverItsTarget) {
    struct Case {
        const char* link;     // the link's name in the folder
        const char* target;   // where it points, relative to the folder
        const char* opened;   // the name the program saves
        bool own;
    };
    const Case cases[] = {
        {"SAVE1.old", "../victim.txt", "SAVE1.old", true},
        {"save1.OLD", "../victim.txt", "SAVE1.old", true},   // found in another case
        {"SAVE1.old", "missing.txt", "SAVE1.old", true},     // points nowhere
        {"SAVE1.old", "elsewhere", "SAVE1.old", true},       // a folder
        {"SAVE1.ZKN", "../victim.txt", "SAVE1.ZKN", false},  // the user's file: its target
    };
    pc98::MachineConfig config = test::test_config();
    config.current_directory = dir + "/place";
    config.own_file = [](const std::string& name) { return name.size() > 4 && name.substr(name.size() - 4) == ".old"; };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.link) + " -> " + c.target);
        fs::remove_all(fs::path(dir) / "place");
        put("victim.txt", "victim");
        fs::create_directories(fs::path(dir) / "place/elsewhere");
        fs::create_symlink(c.target, fs::path(dir) / "place" / c.link);
        remake(config);
        if (c.own) {
            EXPECT_EQ(pc98::dos_open(c.opened, OpenMode::read), -1);   // no file of the program's yet
        }
        const int16_t h = pc98::dos_open_or_create(c.opened, OpenMode::write);
        ASSERT_GE(h, 0);
        EXPECT_EQ(pc98::dos_write_file(h, "SAVE", 4), 4);
        EXPECT_EQ(pc98::dos_close(h), 0);
        const fs::path at = fs::path(dir) / "place" / c.link;
        EXPECT_EQ(fs::is_symlink(at), !c.own);
        EXPECT_EQ(get("place/" + std::string(c.link)), c.own ? "SAVE" : "SAVEim");
        EXPECT_EQ(get("victim.txt"), c.own ? "victim" : "SAVEim");   // written through: the rest kept
        EXPECT_EQ(mode_of(at) & 0600, 0600u);
        EXPECT_TRUE(fs::is_empty(fs::path(dir) / "place/elsewhere"));
    }
}

// A file the program creates is writable by its owner whatever the umask, so that it
// never turns into a read-only file that the next save cannot open.
TEST_F(WholeFiles, CreatedFilesAreWritableByTheOwnerWhateverTheUmask) {
    const std::pair<mode_t, mode_t> cases[] = {{0022, 0644}, {0222, 0644}, {0277, 0600}, {0777, 0600}};
    for (const auto& [mask, mode] : cases) {
        SCOPED_TRACE(mask);
        fs::remove(fs::path(dir) / "SAVE3.old");
        const mode_t saved = ::umask(mask);
        const int16_t r = save("SAVE3.old", "backup", true);
        ::umask(saved);
        EXPECT_EQ(r, 0);
        EXPECT_EQ(mode_of(fs::path(dir) / "SAVE3.old"), mode);
        EXPECT_EQ(save("SAVE3.OLD", "second", true), 0);   // and it takes the next save
        EXPECT_EQ(get("SAVE3.old"), "second");
    }
}

// What a replacement killed part-way leaves is recognised by its name and removed;
// nothing else is.
TEST_F(WholeFiles, LeftoversOfAKilledReplacementAreRemoved) {
    for (const char* name : {".SAVE1.ZKN.zkedit-AbC123", ".SAVE1.old.zkedit-zz9ZZ9", ".hidden",
                             "SAVE1.ZKN.zkedit-AbC123", ".SAVE1.ZKN.zkedit-AbC", ".zkedit-AbC123", "SAVE1.ZKN"})
        put(name, "x");
    fs::create_directory(fs::path(dir) / ".X.zkedit-folder");
    pc98::remove_leftovers(dir);
    EXPECT_EQ(names_in(dir), (std::vector<std::string>{".SAVE1.ZKN.zkedit-AbC", ".X.zkedit-folder", ".hidden",
                                                       ".zkedit-AbC123", "SAVE1.ZKN", "SAVE1.ZKN.zkedit-AbC123"}));
}

// The host's hook sees what a file held before it is touched, once per replacement,
// and whether another program changed it since this one last read or wrote it; a
// created file has nothing to keep.
TEST_F(WholeFiles, TheHookGetsTheOldContentsBeforeTheFileIsReplaced) {
    struct Seen {
        std::string folder, name, held, on_disk;
        bool changed;
    };
    std::vector<Seen> seen;
    machine().files.before_replace = [&](const pc98::Volume& v, const std::string& folder, const std::string& name,
                                         const std::vector<uint8_t>& held, bool changed) {
        EXPECT_EQ(v.origin(folder), fs::canonical(dir).string() + (folder.empty() ? "" : "/" + folder));
        seen.push_back({folder, name, std::string(held.begin(), held.end()), get(folder + "/" + name), changed});
        return true;
    };
    put("save4.zkn", "first", "Sub");
    EXPECT_EQ(save("SUB\\SAVE4.ZKN", "SECOND"), 0);
    EXPECT_EQ(save("sub/save4.zkn", "third!"), 0);
    put("save4.zkn", "other!", "Sub");
    EXPECT_EQ(save("Sub/SAVE4.zkn", "fourth"), 0);
    EXPECT_EQ(save("NEW.TXT", "x", true), 0);
    // Seen empty, then filled by another program.
    put("SAVE5.ZKN", "");
    pc98::dos_close(pc98::dos_open("SAVE5.ZKN", OpenMode::read));
    put("SAVE5.ZKN", "filled");
    EXPECT_EQ(save("SAVE5.ZKN", "mine"), 0);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_TRUE(seen[3].changed);
    EXPECT_EQ(seen[0].folder, "Sub");
    EXPECT_EQ(seen[0].name, "save4.zkn");
    EXPECT_EQ(seen[0].held, "first");
    EXPECT_EQ(seen[0].on_disk, "first");
    EXPECT_FALSE(seen[0].changed);   // first seen by this open
    EXPECT_EQ(seen[1].held, "SECOND");
    EXPECT_FALSE(seen[1].changed);   // what this program stored
    EXPECT_EQ(seen[2].held, "other!");
    EXPECT_TRUE(seen[2].changed);
    EXPECT_EQ(get("Sub/save4.zkn"), "fourth");
}

// A hook that refuses (the history cannot keep a changed file; another program writes
// it) fails the commit as a failed write does: the file stays as it was, and the close
// stores nothing either.
TEST_F(WholeFiles, ARefusingHookLeavesTheFileAsItWas) {
    struct Case {
        const char* what;
        bool refuse_store, refuse_replace;
        bool create;
    };
    for (const Case& c : {Case{"may_store, replaced", true, false, false}, Case{"may_store, created", true, false, true},
                          Case{"before_replace", false, true, false}}) {
        SCOPED_TRACE(c.what);
        fs::remove(fs::path(dir) / "SAVE2.ZKN");
        if (!c.create) put("SAVE2.ZKN", "as it was");
        std::vector<std::string> asked;
        machine().files.may_store = [&](const pc98::Volume& v, const std::string& folder, const std::string& name) {
            asked.push_back(v.host_file(folder, name));
            return !c.refuse_store;
        };
        machine().files.before_replace = [&](const pc98::Volume&, const std::string&, const std::string&,
                                             const std::vector<uint8_t>&, bool) { return !c.refuse_replace; };
        const int16_t h = c.create ? pc98::dos_create("SAVE2.ZKN") : pc98::dos_open("SAVE2.ZKN", OpenMode::read_write);
        ASSERT_GE(h, 0);
        EXPECT_EQ(pc98::dos_write_file(h, "new!", 4), 4);
        EXPECT_EQ(pc98::dos_commit(h), -1);
        EXPECT_EQ(pc98::dos_close(h), 0);   // nothing left to store
        EXPECT_EQ(asked, std::vector<std::string>{dir + "/SAVE2.ZKN"});
        if (c.create)
            EXPECT_FALSE(fs::exists(fs::path(dir) / "SAVE2.ZKN"));
        else
            EXPECT_EQ(get("SAVE2.ZKN"), "as it was");
    }
}

}  // namespace
