// The real zkedit beside another real process that has the disk image or a slot file
// open: while that process holds it open for writing (as an emulator holds its disk),
// set, from-json, copy, restore and the editor's save write nothing and name the
// process, one line on stderr; --force writes all the same; a process that only reads
// the file stops nothing. Images are made by mkfs.fat and mtools and checked by mtools and fsck.fat.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include <gtest/gtest.h>

#include "disk_fixture.h"
#include "tests/support/difference.h"
#include "zkedit_run.h"

namespace {

namespace fs = std::filesystem;
using namespace disktest;

const fs::path CASE = fs::path(std::getenv("ZK_E2E_CASES") ? std::getenv("ZK_E2E_CASES") : ".") / "editor_edit_values";
const char* const SLOTS[] = {"SAVE0.ZKN", "SAVE1.ZKN", "SAVE2.ZKN"};
// The holder's program name, as /proc shows it: a control byte in it must not reach the
// terminal through zkedit's message.
const char HOLDER_NAME[] = "emu\x1b[7mlator";
const char HOLDER_SHOWN[] = "emu\\x1B[7mlator";

// How a holder keeps the file: through its descriptor, or through a shared mapping of it
// (`map_flags`, `map_prot`) made from the descriptor, which it then closes.
struct Hold {
    int map_flags = 0;   // 0: no mapping, the descriptor stays open
    int map_prot = PROT_READ | PROT_WRITE;
};
const Hold DESCRIPTOR{};
const Hold SHARED_MAPPING{MAP_SHARED};

// A process that holds `path` opened with `flags` (O_RDWR, O_RDONLY) as `hold` says until
// it goes; with `user`, it then runs as that user (and the group of that number).
struct Holder {
    pid_t pid = -1;
    Holder(const std::string& path, int flags, uid_t user = 0, Hold hold = DESCRIPTOR) {
        int fds[2];
        EXPECT_EQ(pipe(fds), 0);
        pid = fork();
        if (pid == 0) {
            prctl(PR_SET_NAME, HOLDER_NAME);
            const int fd = ::open(path.c_str(), flags);
            bool held = fd >= 0;
            if (held && hold.map_flags != 0)
                held = mmap(nullptr, 4096, hold.map_prot, hold.map_flags, fd, 0) != MAP_FAILED && close(fd) == 0;
            // A process that changed its user is not looked into by that user unless it
            // says it may be (as a program started by that user may).
            const char opened = held && (user == 0 || (setgid(user) == 0 && setuid(user) == 0 && prctl(PR_SET_DUMPABLE, 1) == 0));
            if (write(fds[1], &opened, 1) != 1) _exit(1);
            for (;;) pause();
        }
        close(fds[1]);
        char opened = 0;
        EXPECT_EQ(read(fds[0], &opened, 1), 1);
        close(fds[0]);
        EXPECT_TRUE(opened) << path;
    }
    ~Holder() {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;
};

// Every file below `dir` (the history included) with its bytes, but zkedit's stderr.
std::map<std::string, Bytes> files_below(const std::string& dir) {
    std::map<std::string, Bytes> files;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file() && e.path().filename() != ".err") files[e.path().string()] = read_file(e.path().string());
    return files;
}

// The first file that differs between two listings of files_below, "" when none does.
std::string files_difference(const std::map<std::string, Bytes>& got, const std::map<std::string, Bytes>& want) {
    for (const auto& [path, bytes] : want) {
        const auto it = got.find(path);
        if (it == got.end()) return path + " is gone";
        if (const std::string d = test::byte_difference(it->second, bytes); !d.empty()) return path + ": " + d;
    }
    for (const auto& [path, bytes] : got)
        if (want.count(path) == 0) return path + " is new";
    return "";
}

// Sample slots made by zk_make_samples into `dir`.
void make_samples(const std::string& dir) {
    const char* tool = std::getenv("ZK_MAKE_SAMPLES");
    int status = -1;
    run("'" + std::string(tool ? tool : "zk_make_samples") + "' '" + dir + "' >/dev/null", &status);
    ASSERT_EQ(status, 0);
}

constexpr uint64_t FLOPPY = 1261568;

// A raw 2HD floppy image (FAT12 of 1024-byte sectors) with the sample slots in its root;
// with `full`, a file fills what is left of it.
std::string make_floppy(const Scratch& s, const std::string& name, bool full = false) {
    make_samples(s.path("samples"));
    const std::string image = s.path(name);
    make_sparse(image, FLOPPY);
    mkfs(image, 0, 1024, 1232, "-F 12 -s 1 -r 192");
    for (const char* slot : SLOTS) mput(image, 0, std::string("/") + slot, read_file(s.path("samples/") + slot));
    if (full) {
        const std::string listing = mdir(image, 0, "/");
        const size_t end = listing.find(" bytes free");
        std::string digits;
        for (size_t i = listing.rfind('\n', end) + 1; i < end; ++i)
            if (listing[i] >= '0' && listing[i] <= '9') digits += listing[i];
        mput(image, 0, "/FILLER.DAT", Bytes(std::stoull(digits), 0xE5));
    }
    return image;
}

std::string folder_of_slots(const Scratch& s) {
    fs::create_directory(s.path("slots"));
    make_samples(s.path("samples"));
    for (const char* slot : SLOTS) fs::copy_file(s.path("samples/") + slot, s.path("slots/") + slot);
    return s.path("slots");
}

// The line a refused verb gives.
std::string refusal(const std::string& verb, const std::string& path, pid_t pid) {
    return "zkedit " + verb + ": '" + path + "' is open for writing in " + HOLDER_SHOWN + " (pid " +
           std::to_string(pid) + "); close it there first, or use --force\n";
}

// The verbs that write, as a table: each is refused, writes nothing at all (slots,
// backups, history) and names the holder; with --force, or beside a holder that only
// reads, it writes.
TEST(InUse, VerbsWriteNothingIntoAFileAnotherProgramWritesUnlessForced) {
    struct Verb {
        const char* name;
        std::vector<std::string> args;   // after PLACE
        bool image_only = false;         // a new slot file in a folder is no file in use
    };
    const Verb verbs[] = {
        {"set", {"0", "expansions.0=77"}},
        {"from-json", {"0", "doc.json"}},
        {"copy", {"1", "0"}},
        {"copy", {"1", "5"}, true},   // onto a missing slot: made in the image
        {"restore", {"0"}},
    };
    struct Place {
        const char* what;
        std::string held;   // relative to the scratch folder
    };
    const Place places[] = {
        {"an image", "game.img"},
        {"a slot file in a folder", "slots/SAVE0.ZKN"},
        {"a slot's backup in a folder", "slots/SAVE0.old"},
    };
    for (const Place& p : places) {
        for (const Verb& v : verbs) {
            const bool image = p.held == "game.img";
            if (v.image_only && !image) continue;
            SCOPED_TRACE(std::string(p.what) + ", " + v.name + " " + v.args[0] + " " + v.args[1 % v.args.size()]);
            Scratch s;
            const std::string place = image ? make_floppy(s, "game.img") : folder_of_slots(s);
            write_file(s.path("doc.json"), text(R"({"expansions": [1, 2, 3, 4]})"));
            // A version to restore, and a backup to hold.
            const Outcome first = zkedit(s.dir, {"set", place, "0", "expansions.1=5"});
            ASSERT_EQ(first.status, 0) << first.err;
            std::vector<std::string> args{v.name, place};
            args.insert(args.end(), v.args.begin(), v.args.end());
            const std::map<std::string, Bytes> before = files_below(s.dir);
            {
                Holder writer(s.path(p.held), O_RDWR);
                const Outcome refused = zkedit(s.dir, args);
                EXPECT_EQ(refused.status, 1);
                EXPECT_EQ(refused.err, refusal(v.name, s.path(p.held), writer.pid));
                EXPECT_EQ(refused.out, "");
                EXPECT_EQ(files_difference(files_below(s.dir), before), "") << "something was written";
                args.push_back("--force");
                const Outcome forced = zkedit(s.dir, args);
                args.pop_back();
                EXPECT_EQ(forced.status, 0) << forced.err;
                EXPECT_EQ(forced.err, "");
                EXPECT_NE(files_difference(files_below(s.dir), before), "") << "--force wrote nothing";
            }
            // Back as it was, then beside a process that only reads it.
            ASSERT_EQ(zkedit(s.dir, {"set", place, "0", "expansions.0=10", "expansions.1=20", "expansions.2=30",
                                     "expansions.3=40"}).status, 0);
            const Holder reader(s.path(p.held), O_RDONLY);
            const Outcome beside_reader = zkedit(s.dir, args);
            EXPECT_EQ(beside_reader.status, 0) << beside_reader.err;
            EXPECT_EQ(beside_reader.err, "");
            if (image) {
                EXPECT_EQ(fsck_complaints(place, 0, FLOPPY), "");
            }
        }
    }
}

// Another user's processes are not looked at (nor can they be, as a rule): one that has
// the image open for writing stops nothing.
TEST(InUse, AnotherUsersProcessIsPassedOver) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to run a process as another user";
    Scratch s;
    const std::string image = make_floppy(s, "game.img");
    const Holder other(image, O_RDWR, 65534);
    const Outcome r = zkedit(s.dir, {"set", image, "0", "expansions.0=77"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(zkedit(s.dir, {"get", image, "0", "expansions.0"}).out, "77\n");
}

// How a traced run looked for other writers: the leases it asked the kernel for (one a
// file looked at) and its looks through /proc (the opens of /proc itself).
struct Looks {
    int leases = 0, walks = 0;
};
Looks looks_in(const std::string& trace) {
    std::ifstream in(trace);
    Looks looks;
    for (std::string line; std::getline(in, line);) {
        if (line.find("F_SETLEASE, F_RDLCK") != std::string::npos) ++looks.leases;
        if (line.find("\"/proc\", O_RDONLY") != std::string::npos) ++looks.walks;
    }
    return looks;
}

// A verb that writes looks for other writers once, just before its write, for every
// file the write goes into (the slot file and its backup, or the image): a lease on
// each, and no look through /proc while nobody writes; a run that writes nothing, or
// writes with --force, and a verb that only reads, never look. Beside a writer, the
// processes are looked through once, to name it. In turn on one place, so that a
// version is there to restore.
TEST(InUse, AWritingVerbAsksForALeaseOnEachFileAndLooksThroughProcOnlyBesideAWriter) {
    if (std::system("strace -qq -o /dev/null true >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace cannot run here";
    struct Run {
        std::vector<std::string> args;   // after the verb, PLACE after its flags
        int image_leases, folder_leases;
    };
    const Run runs[] = {
        {{"set", "", "0", "expansions.0=77"}, 1, 1},   // no backup yet in the folder
        {{"set", "--dry-run", "", "0", "expansions.0=5"}, 0, 0},
        {{"set", "", "0", "expansions.0=77"}, 0, 0},   // no change: nothing written
        {{"set", "--force", "", "0", "expansions.0=78"}, 0, 0},
        {{"from-json", "", "0", "doc.json"}, 1, 2},
        {{"copy", "", "1", "0"}, 1, 2},
        {{"copy", "", "1", "5"}, 1, 0},   // a new file in a folder: no one can hold it yet
        {{"restore", "", "0"}, 1, 2},
        {{"restore", "--force", "", "0"}, 0, 0},
        {{"list", ""}, 0, 0},
        {{"dump", "", "0"}, 0, 0},
        {{"history", ""}, 0, 0},
        {{"diff", "", "1", "2"}, 0, 0},
    };
    for (const bool image : {true, false}) {
        Scratch s;
        const std::string place = image ? make_floppy(s, "game.img") : folder_of_slots(s);
        write_file(s.path("doc.json"), text(R"({"expansions": [1, 2, 3, 4]})"));
        for (const Run& r : runs) {
            std::vector<std::string> args = r.args;
            for (std::string& a : args)
                if (a.empty()) a = place;
            std::string shown;
            for (const std::string& a : args) shown += " " + a;
            SCOPED_TRACE((image ? "an image:" : "a folder:") + shown);
            const Outcome o = zkedit(s.dir, args, s.path("trace"));
            EXPECT_EQ(o.status, args[0] == "diff" ? 1 : 0) << o.err;
            const Looks looks = looks_in(s.path("trace"));
            EXPECT_EQ(looks.leases, image ? r.image_leases : r.folder_leases);
            EXPECT_EQ(looks.walks, 0);
        }
        SCOPED_TRACE(image ? "an image, beside a writer" : "a folder, beside a writer");
        const std::string held = image ? place : place + "/SAVE0.ZKN";
        const Holder writer(held, O_RDWR, 0, SHARED_MAPPING);
        const Outcome o = zkedit(s.dir, {"set", place, "0", "expansions.0=79"}, s.path("trace"));
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.err, refusal("set", held, writer.pid));
        const Looks looks = looks_in(s.path("trace"));
        EXPECT_EQ(looks.leases, image ? 1 : 2);
        EXPECT_EQ(looks.walks, 1);
    }
}

// A process that mapped the file shared and writable and then closed its descriptor
// writes it as surely as one that holds a descriptor: set and the editor refuse it alike,
// naming it, and --force writes. A private mapping of a file opened for writing, or a
// shared one of a file opened for reading, writes nothing into the file: no writer.
TEST(InUse, ASharedWritableMappingIsAWriterWithoutADescriptor) {
    for (const bool image : {true, false}) {
        SCOPED_TRACE(image ? "an image" : "a slot file in a folder");
        Scratch s;
        const std::string place = image ? make_floppy(s, "game.img") : folder_of_slots(s);
        const std::string held = image ? place : place + "/SAVE0.ZKN";
        write_file(s.path("empty"), {});
        {
            const Holder mapper(held, O_RDWR, 0, SHARED_MAPPING);
            const std::map<std::string, Bytes> before = files_below(s.dir);
            const Outcome refused = zkedit(s.dir, {"set", place, "0", "expansions.0=77"});
            EXPECT_EQ(refused.status, 1);
            EXPECT_EQ(refused.err, refusal("set", held, mapper.pid));
            EXPECT_EQ(files_difference(files_below(s.dir), before), "") << "something was written";
            const Outcome editor = zkedit(s.dir, {"--script", s.path("empty"), place});
            EXPECT_EQ(editor.status, 3) << editor.err;
            EXPECT_EQ(editor.err, "zkedit: '" + held + "' is open for writing in " + HOLDER_SHOWN + " (pid " +
                                      std::to_string(mapper.pid) +
                                      "); saves into it are refused until it is closed there (or start with --force)\n");
            const Outcome forced = zkedit(s.dir, {"set", "--force", place, "0", "expansions.0=77"});
            EXPECT_EQ(forced.status, 0) << forced.err;
            EXPECT_EQ(zkedit(s.dir, {"get", place, "0", "expansions.0"}).out, "77\n");
        }
        const struct {
            const char* what;
            int flags;
            Hold hold;
        } harmless[] = {
            {"a private mapping", O_RDWR, Hold{MAP_PRIVATE}},
            {"a shared mapping for reading", O_RDONLY, Hold{MAP_SHARED, PROT_READ}},
        };
        int value = 50;
        for (const auto& h : harmless) {
            SCOPED_TRACE(h.what);
            const Holder mapper(held, h.flags, 0, h.hold);
            const std::string assignment = "expansions.0=" + std::to_string(++value);
            const Outcome r = zkedit(s.dir, {"set", place, "0", assignment});
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.err, "");
        }
        if (image) {
            EXPECT_EQ(fsck_complaints(place, 0, FLOPPY), "");
        }
    }
}

// Where no lease can be had (a file of another owner's, which this user may write), the
// processes are looked through all the same, and a writer that maps the image is named.
TEST(InUse, WithoutALeaseTheProcessesAreLookedThrough) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to run as a user who does not own the image";
    Scratch s;
    const std::string image = make_floppy(s, "game.img");
    ASSERT_EQ(chmod(s.dir.c_str(), 0777), 0);
    ASSERT_EQ(chmod(image.c_str(), 0666), 0);
    const uid_t nobody = 65534;
    const Holder mapper(image, O_RDWR, nobody, SHARED_MAPPING);
    const std::string as_nobody = "cd '" + s.dir + "' && XDG_STATE_HOME='" + s.dir +
                                  "/state' setpriv --reuid=65534 --regid=65534 --clear-groups '" + ZKEDIT + "' ";
    int status = -1;
    const std::string out = run("(" + as_nobody + "set '" + image + "' 0 expansions.0=77 2>'" + s.dir + "/.err')", &status);
    EXPECT_EQ(status, 1) << out;
    std::ifstream err(s.dir + "/.err");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(err), {}), refusal("set", image, mapper.pid));
    run("(" + as_nobody + "set --force '" + image + "' 0 expansions.0=77 2>/dev/null)", &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(zkedit(s.dir, {"get", image, "0", "expansions.0"}).out, "77\n");
}

// The editor's edit of SAVE1 up to the answer to the save question, then a shot.
std::string edit_until_saved(const Scratch& s, const std::string& shot) {
    std::ifstream in(CASE / "script");
    const std::string file = s.path(fs::path(shot).stem().string() + ".script");
    std::ofstream out(file);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("shot ", 0) == 0) continue;
        out << line << "\n";
        if (line == "key y") break;
    }
    out << "shot " << shot << "\n";
    return file;
}

// The editor says at start that the image is in use; its save is then refused as a
// failed write is (the screen shows what a save onto a full disk shows) and writes
// nothing; with --force it saves, and the image stays sound.
TEST(InUse, TheEditorsSaveIntoAnImageInUseFailsAsAFailedWriteDoes) {
    Scratch s;
    const std::string image = make_floppy(s, "game.img");
    const Bytes pristine = read_file(image);
    const std::string script = edit_until_saved(s, s.path("refused.png"));

    // What a failed write shows: the same save onto a full disk.
    const std::string full = make_floppy(s, "full.img", true);
    const Bytes full_before = read_file(full);
    const Outcome on_full = zkedit(s.dir, {"--script", edit_until_saved(s, s.path("full.png")), full});
    EXPECT_EQ(on_full.status, 3) << on_full.err;
    EXPECT_EQ(read_file(full), full_before);

    {
        const Holder writer(image, O_RDWR);
        const std::string named = "'" + image + "' is open for writing in " + HOLDER_SHOWN + " (pid " +
                                  std::to_string(writer.pid) + ")";
        const Outcome r = zkedit(s.dir, {"--script", script, image});
        EXPECT_EQ(r.status, 3) << r.err;   // the script ends while the failure is shown
        EXPECT_EQ(r.err, "zkedit: " + named + "; saves into it are refused until it is closed there (or start with --force)\n"
                         "zkedit: SAVE1.old not written: " + named + "; close it there first, or use --force\n");
        EXPECT_EQ(read_file(image), pristine);
        EXPECT_FALSE(fs::exists(s.path("state"))) << "a version was kept of a save that was refused";
        ASSERT_FALSE(read_file(s.path("full.png")).empty());
        EXPECT_EQ(read_file(s.path("refused.png")), read_file(s.path("full.png")));

        std::ifstream in(CASE / "script");
        std::ofstream whole(s.path("whole"));
        for (std::string line; std::getline(in, line);)
            if (line.rfind("shot ", 0) != 0) whole << line << "\n";
        whole.close();
        const Outcome forced = zkedit(s.dir, {"--force", "--script", s.path("whole"), image});
        EXPECT_EQ(forced.status, 0) << forced.err;
        EXPECT_EQ(forced.err, "zkedit: " + named + "; --force: saves write into it all the same\n");
    }
    EXPECT_EQ(mget(image, 0, "/SAVE1.ZKN"), read_file((CASE / "expect" / "SAVE1.ZKN").string()));
    EXPECT_EQ(mget(image, 0, "/SAVE1.OLD"), read_file((CASE / "expect" / "SAVE1.old").string()));
    EXPECT_EQ(fsck_complaints(image, 0, FLOPPY), "");

    // Beside a process that only reads the image, the editor says nothing and saves.
    const Bytes saved = read_file(image);
    mput(image, 0, "/SAVE1.ZKN", read_file(s.path("samples/SAVE1.ZKN")));
    const Holder reader(image, O_RDONLY);
    const Outcome r = zkedit(s.dir, {"--script", s.path("whole"), image});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(mget(image, 0, "/SAVE1.ZKN"), read_file((CASE / "expect" / "SAVE1.ZKN").string()));
    EXPECT_EQ(fsck_complaints(image, 0, FLOPPY), "");
}

}  // namespace
