// The history of slot files: versions kept per place and slot, newest first, the same
// bytes not kept twice, the place's folder named after it with its origin inside; and
// the file layer's hook, which keeps a slot file's contents before it is replaced,
// before the file is touched, and lets the save go on with one line when it cannot.
#include "safety/history.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "pc98/machine.h"
#include "support/program_test.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
constexpr int64_t SECOND = 1000000;

Bytes bytes_of(const std::string& s) { return Bytes(s.begin(), s.end()); }
std::string text_of(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class History : public ::testing::Test {
protected:
    History() {
        std::string pattern = (fs::temp_directory_path() / "zk_history_XXXXXX").string();
        root = mkdtemp(pattern.data());
        history = (root / "history").string();
    }
    ~History() override {
        std::error_code ignored;
        for (const auto& e : fs::recursive_directory_iterator(root, ignored))
            fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(root, ignored);
    }
    std::vector<std::string> stamps(const std::string& origin, int slot) {
        std::vector<std::string> out;
        for (const host::Version& v : host::list_versions(history, origin, slot))
            out.push_back(std::to_string(v.slot) + " " + text_of(v.path));
        return out;
    }
    fs::path root;
    std::string history;
    const int64_t t0 = 1800000000 * SECOND;
};

TEST_F(History, VersionsAreKeptPerPlaceAndSlotNewestFirst) {
    const std::string a = "/home/me/games/zk", b = "/x/game.hdi::\\GAMES\\ZK";
    using host::KeepAttempt;
    const struct {
        std::string origin;
        int slot;
        const char* bytes;
        int64_t when;
        KeepAttempt::Result result;
    } keeps[] = {
        {a, 1, "one", t0, KeepAttempt::kept},
        {a, 1, "two", t0 + 1 * SECOND, KeepAttempt::kept},
        {a, 2, "slot 2", t0 + 2 * SECOND, KeepAttempt::kept},
        {a, 1, "two", t0 + 3 * SECOND, KeepAttempt::already_kept},   // the same again
        {a, 1, "one", t0 + 4 * SECOND, KeepAttempt::kept},           // back to an older one
        {a, 1, "same us", t0 + 4 * SECOND, KeepAttempt::kept},       // the same microsecond
        {b, 1, "image", t0, KeepAttempt::kept},
    };
    for (const auto& k : keeps) {
        const KeepAttempt kept = host::keep_version(history, k.origin, k.slot, bytes_of(k.bytes), k.when);
        EXPECT_EQ(kept.result, k.result) << k.bytes << ": " << kept.error;
    }

    EXPECT_EQ(stamps(a, 1), (std::vector<std::string>{"1 same us", "1 one", "1 two", "1 one"}));
    EXPECT_EQ(stamps(a, -1), (std::vector<std::string>{"1 same us", "1 one", "2 slot 2", "1 two", "1 one"}));
    EXPECT_EQ(stamps(b, -1), std::vector<std::string>{"1 image"});
    EXPECT_TRUE(stamps("/elsewhere", -1).empty());

    // Each place's folder is named after it and says which place it is; versions name
    // their slot and the time they were kept.
    const fs::path folder_a = host::place_history(history, a), folder_b = host::place_history(history, b);
    EXPECT_NE(folder_a, folder_b);
    EXPECT_EQ(folder_a.filename().string().rfind("home_me_games_zk-", 0), 0u) << folder_a;
    EXPECT_EQ(folder_b.filename().string().rfind("x_game.hdi_GAMES_ZK-", 0), 0u) << folder_b;
    EXPECT_EQ(text_of(folder_a / "origin"), a + "\n");
    EXPECT_EQ(text_of(folder_b / "origin"), b + "\n");
    const host::Version oldest = host::list_versions(history, a, 1).back();
    EXPECT_EQ(oldest.stamp, "20270115-080000.000000");
    EXPECT_EQ(fs::path(oldest.path).filename(), "SAVE1-20270115-080000.000000.ZKN");
    EXPECT_EQ(host::stamp_time(oldest.stamp), "2027-01-15 08:00:00 UTC");
    struct stat st {};
    ASSERT_EQ(::stat(folder_a.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);   // save data is the user's own
}

// Two places whose folders would have one name (planted here: a folder of this place's
// name whose origin file names another place) keep apart: this place's versions go to a
// folder of its own, and the other's are not among them.
TEST_F(History, APlaceWhoseFolderNameAnotherTookKeepsItsOwn) {
    const std::string ours = "/home/me/zk", theirs = "/home/other/zk";
    const fs::path taken = host::place_history(history, ours);
    fs::create_directories(taken);
    std::ofstream(taken / "origin") << theirs << "\n";
    std::ofstream(taken / "SAVE1-20270115-080000.000000.ZKN") << "theirs";
    ASSERT_EQ(host::keep_version(history, ours, 1, bytes_of("ours"), t0 + SECOND).error, "");
    EXPECT_EQ(stamps(ours, 1), std::vector<std::string>{"1 ours"});
    const fs::path own = host::place_history(history, ours);
    EXPECT_EQ(own.string(), taken.string() + "-2");
    EXPECT_EQ(text_of(own / "origin"), ours + "\n");
    EXPECT_EQ(text_of(taken / "origin"), theirs + "\n");
}

TEST_F(History, TheStateFolderComesFromTheEnvironment) {
    struct Case {
        const char* state;
        const char* home;
        std::string folder;
    };
    const Case cases[] = {
        {"/s", "/h", "/s/zkedit/history"},
        {nullptr, "/h", "/h/.local/state/zkedit/history"},
        {"relative", "/h", "/h/.local/state/zkedit/history"},   // not absolute: ignored
        {nullptr, nullptr, ""},
    };
    const std::string saved_state = getenv("XDG_STATE_HOME") ? getenv("XDG_STATE_HOME") : "";
    const std::string saved_home = getenv("HOME") ? getenv("HOME") : "";
    for (const Case& c : cases) {
        c.state ? setenv("XDG_STATE_HOME", c.state, 1) : unsetenv("XDG_STATE_HOME");
        c.home ? setenv("HOME", c.home, 1) : unsetenv("HOME");
        EXPECT_EQ(host::history_folder(), c.folder);
    }
    saved_state.empty() ? unsetenv("XDG_STATE_HOME") : setenv("XDG_STATE_HOME", saved_state.c_str(), 1);
    setenv("HOME", saved_home.c_str(), 1);
    const host::KeepAttempt none = host::keep_version("", "/a", 1, bytes_of("x"), t0);
    EXPECT_EQ(none.result, host::KeepAttempt::not_kept);
    EXPECT_EQ(none.error, host::NO_HISTORY_FOLDER);
}

// Every name of one image shares its history: versions kept under a hard link, or under
// a symbolic link that older versions named the image by, are found from each name; a
// DOS folder of the same image, or another image, keeps its own.
TEST_F(History, EveryNameOfOneFileSharesItsHistory) {
    const fs::path dir = root / "images";
    fs::create_directories(dir);
    std::ofstream(dir / "a.hdi") << "image";
    std::ofstream(dir / "d.hdi") << "another image";
    fs::create_hard_link(dir / "a.hdi", dir / "b.hdi");
    fs::create_symlink("a.hdi", dir / "c.hdi");
    const std::string in = "::\\GAMES";
    const std::string a = fs::canonical(dir / "a.hdi").string() + in;
    const std::string b = fs::canonical(dir / "b.hdi").string() + in;
    const std::string c = (dir / "c.hdi").string() + in;   // not resolved, as older versions kept it
    const std::string d = fs::canonical(dir / "d.hdi").string() + in;
    const std::string other = fs::canonical(dir / "a.hdi").string() + "::\\OTHER";
    ASSERT_EQ(host::keep_version(history, a, 1, bytes_of("through a"), t0).error, "");
    ASSERT_EQ(host::keep_version(history, b, 1, bytes_of("through b"), t0 + SECOND).error, "");
    ASSERT_EQ(host::keep_version(history, c, 1, bytes_of("through c"), t0 + 2 * SECOND).error, "");
    ASSERT_EQ(host::keep_version(history, d, 1, bytes_of("d"), t0).error, "");
    ASSERT_EQ(host::keep_version(history, other, 1, bytes_of("other"), t0).error, "");
    // The newest of all names holds these bytes already: not kept twice.
    const host::KeepAttempt again = host::keep_version(history, b, 1, bytes_of("through c"), t0 + 3 * SECOND);
    ASSERT_EQ(again.result, host::KeepAttempt::already_kept) << again.error;
    EXPECT_EQ(again.stamp, "20270115-080002.000000");
    const std::vector<std::string> shared{"1 through c", "1 through b", "1 through a"};
    for (const std::string& name : {a, b, c}) EXPECT_EQ(stamps(name, 1), shared) << name;
    EXPECT_EQ(stamps(d, 1), std::vector<std::string>{"1 d"});
    EXPECT_EQ(stamps(other, 1), std::vector<std::string>{"1 other"});
}

// The history is zkedit's own: a link planted in it (the place's folder, a version's
// name, the origin file) is never written through, and no version is read through one.
TEST_F(History, LinksPlantedInTheHistoryAreNeverWrittenThrough) {
    const std::string origin = "/home/me/games/zk";
    const fs::path place = host::place_history(history, origin);
    const fs::path outside = root / "outside";
    const std::string stamp = "20270115-080000.000000";
    struct Case {
        const char* what;
        fs::path link, target;   // planted before the version is kept
        bool kept;               // the version is kept, beside the link
    };
    const Case cases[] = {
        {"the place's folder", place, outside, false},
        {"a version's name", place / ("SAVE1-" + stamp + ".ZKN"), outside / "victim", true},
        {"the origin file", place / "origin", outside / "victim", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(root / "history");
        fs::remove_all(outside);
        fs::create_directories(outside);
        std::ofstream(outside / "victim") << "victim";
        fs::create_directories(c.link.parent_path());
        fs::create_symlink(c.target, c.link);
        const std::string why = host::keep_version(history, origin, 1, bytes_of("save"), t0).error;
        EXPECT_EQ(why.empty(), c.kept) << why;
        if (!c.kept) {
            EXPECT_NE(why.find("is a symbolic link"), std::string::npos) << why;
        }
        EXPECT_EQ(text_of(outside / "victim"), "victim");
        EXPECT_EQ(std::distance(fs::directory_iterator(outside), {}), 1);
        EXPECT_EQ(stamps(origin, 1), c.kept ? std::vector<std::string>{"1 save"} : std::vector<std::string>{});
        if (c.kept) {
            EXPECT_EQ(text_of(place / "origin"), origin + "\n");
        }
    }
}

// A state folder that takes no new entries (the owner's write permission, honoured even
// for root) is named in the message, quoted.
TEST_F(History, AStateFolderThatCannotBeWrittenIsNamed) {
    const fs::path state = root / "state";
    const std::string in_state = (state / "zkedit/history").string();
    const std::string origin = "/home/me/games/zk";
    const fs::path place = host::place_history(in_state, origin);
    struct Case {
        fs::path made, unwritable;
        std::string said;
    };
    const Case cases[] = {
        {state, state, "the state folder '" + state.string() + "' is not writable"},
        {root / "parent", root / "parent",
         "the state folder '" + (root / "parent/state").string() + "' is missing and cannot be made ('" +
             (root / "parent").string() + "' is not writable)"},
        {place, place,
         "the state folder '" + state.string() + "' is not writable ('" + place.string() + "' in it is not)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        fs::remove_all(state);
        fs::remove_all(root / "parent");
        fs::create_directories(c.made);
        fs::permissions(c.unwritable, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
        const std::string history_in = c.made == root / "parent" ? (root / "parent/state/zkedit/history").string()
                                                                  : in_state;
        EXPECT_EQ(host::keep_version(history_in, origin, 1, bytes_of("x"), t0).error, c.said);
        fs::permissions(c.unwritable, fs::perms::owner_all, fs::perm_options::add);
    }
}

class HistoryHook : public History {
protected:
    HistoryHook() {
        fs::create_directory(root / "slots");
        std::ofstream(root / "slots" / "save1.zkn") << "as it was";
        std::ofstream(root / "slots" / "OTHER.TXT") << "not a slot";
        setenv("XDG_STATE_HOME", (root / "state").c_str(), 1);
        pc98::MachineConfig config = test::test_config();
        config.current_directory = (root / "slots").string();
        machine.emplace(config);
        host::keep_history(machine->files, "zkedit");
    }
    ~HistoryHook() override {
        machine.reset();
        unsetenv("XDG_STATE_HOME");
    }
    int16_t save(const char* name, const std::string& bytes) {
        const int16_t h = pc98::dos_create(name);
        EXPECT_GE(h, 0);
        pc98::dos_write_file(h, bytes.data(), uint16_t(bytes.size()));
        const int16_t r = pc98::dos_commit(h);
        pc98::dos_close(h);
        return r;
    }
    std::vector<std::string> kept() {
        history = host::history_folder();
        return stamps(fs::canonical(root / "slots").string(), -1);
    }
    std::optional<pc98::Machine> machine;
};

// A version is on the disk before the slot file is touched: a save that fails at the
// rename has kept it too. Files that are no slot file have no history.
TEST_F(HistoryHook, TheSlotFileIsKeptBeforeItIsReplaced) {
    machine->files.faults.fail_nth(1, pc98::FileStep::rename);
    EXPECT_EQ(save("SAVE1.ZKN", "first edit"), -1);
    EXPECT_EQ(text_of(root / "slots" / "save1.zkn"), "as it was");
    EXPECT_EQ(kept(), std::vector<std::string>{"1 as it was"});
    EXPECT_EQ(save("SAVE1.ZKN", "second edit"), 0);
    EXPECT_EQ(save("SAVE1.ZKN", "third edit"), 0);
    EXPECT_EQ(save("other.txt", "changed"), 0);
    EXPECT_EQ(save("SAVE2.ZKN", "new slot"), 0);   // created: nothing held before
    EXPECT_EQ(kept(), (std::vector<std::string>{"1 second edit", "1 as it was"}));
    EXPECT_EQ(text_of(root / "slots" / "save1.zkn"), "third edit");
}

// No history folder can be made: the save goes on, and one line says what was not kept.
TEST_F(HistoryHook, ASaveGoesOnWhenTheHistoryCannotBeWritten) {
    std::ofstream(root / "state") << "a file where the folder should be";
    testing::internal::CaptureStderr();
    EXPECT_EQ(save("SAVE1.ZKN", "edited"), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(text_of(root / "slots" / "save1.zkn"), "edited");
    EXPECT_EQ(err.rfind("zkedit: what save1.zkn held before this save is not kept in the history (", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
}

// Another program saved the slot after this one read it: the save goes on, and one line
// on stderr and the host's notice name the version that keeps that program's bytes;
// when the history cannot keep them, the slot file is not replaced at all.
TEST_F(HistoryHook, ASlotAnotherProgramSavedSinceItWasReadIsSaidAndKept) {
    struct Notices : pc98::HostPort {
        std::vector<std::string> seen;
        void idle() override {}
        void notice(const std::string& text) override { seen.push_back(text); }
    } notices;
    machine->host = &notices;
    auto read_slot = [] {
        const int16_t h = pc98::dos_open("SAVE1.ZKN", pc98::OpenMode::read_write);
        ASSERT_GE(h, 0);
        pc98::dos_close(h);
    };
    struct Case {
        const char* what;
        bool history_writable;
    };
    for (const Case& c : {Case{"kept", true}, Case{"no history", false}}) {
        SCOPED_TRACE(c.what);
        notices.seen.clear();
        if (!c.history_writable) {
            fs::remove_all(root / "state");
            std::ofstream(root / "state") << "a file where the folder should be";
        }
        read_slot();
        std::ofstream(root / "slots" / "save1.zkn") << "saved by another program";
        testing::internal::CaptureStderr();
        const int16_t result = save("SAVE1.ZKN", "the editor's edit");
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        ASSERT_EQ(notices.seen.size(), 1u);
        if (c.history_writable) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(text_of(root / "slots" / "save1.zkn"), "the editor's edit");
            history = host::history_folder();
            const std::vector<host::Version> versions =
                host::list_versions(history, fs::canonical(root / "slots").string(), 1);
            ASSERT_FALSE(versions.empty());
            EXPECT_EQ(text_of(versions.front().path), "saved by another program");
            const std::string& stamp = versions.front().stamp;
            EXPECT_EQ(err, "zkedit: save1.zkn was changed by another program since it was read; what that "
                           "program saved is kept in the history as " + stamp + "\n");
            EXPECT_EQ(notices.seen[0], "save1.zkn was changed by another program: its save is kept as version " + stamp);
        } else {
            EXPECT_EQ(result, -1);
            EXPECT_EQ(text_of(root / "slots" / "save1.zkn"), "saved by another program");
            EXPECT_EQ(err.rfind("zkedit: save1.zkn was changed by another program since it was read, and what it "
                                "holds cannot be kept in the history (", 0), 0u) << err;
            EXPECT_NE(err.find("); it is not replaced\n"), std::string::npos) << err;
            EXPECT_EQ(notices.seen[0], "save1.zkn not saved: changed by another program, and no history");
        }
    }
    // Saved over what it read, with nobody in between: nothing to say.
    fs::remove(root / "state");
    read_slot();
    testing::internal::CaptureStderr();
    notices.seen.clear();
    EXPECT_EQ(save("SAVE1.ZKN", "edited again"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(notices.seen.empty());
    machine->host = nullptr;
}

}  // namespace
