// zkedit history and zkedit restore, run as the command line runs them, on slot files in
// a temporary folder with a history of its own: the writers' versions listed newest
// first with whether they are the slot file now; a restore that keeps the file first
// and can itself be undone; versions named by a beginning of their stamp; and every
// refusal with its status, writing nothing.
#include "verbs/history_verbs.h"

#include <stdlib.h>
#include <sys/resource.h>

#include <csignal>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "safety/history.h"
#include "safety/lock.h"
#include "tools/samples.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

struct Ran {
    int status;
    std::string out, err;
};

class HistoryVerbs : public ::testing::Test {
protected:
    HistoryVerbs() {
        std::string pattern = (fs::temp_directory_path() / "zk_hverbs_XXXXXX").string();
        root = mkdtemp(pattern.data());
        slots = root / "slots";
        fs::create_directory(slots);
        setenv("XDG_STATE_HOME", (root / "state").c_str(), 1);
        original = samples::bytes_of(samples::make_image(5, 3));
        samples::write_file(slots / "SAVE1.ZKN", original);
    }
    ~HistoryVerbs() override {
        unsetenv("XDG_STATE_HOME");
        std::error_code ignored;
        for (const auto& e : fs::recursive_directory_iterator(root, ignored))
            fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(root, ignored);
    }
    Ran zkedit(const std::string& verb, std::vector<std::string> args) {
        for (auto& a : args)
            if (a == "@S@") a = slots.string();
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const int status = host::run_verb(*host::find_verb(verb), args, "zkedit");
        std::string out = testing::internal::GetCapturedStdout();
        return {status, out, testing::internal::GetCapturedStderr()};
    }
    Bytes slot() { return samples::read_file(slots / "SAVE1.ZKN"); }
    std::vector<std::string> stamps() {
        std::vector<std::string> out;
        for (const auto& v : host::list_versions(host::history_folder(), fs::canonical(slots).string(), 1))
            out.push_back(v.stamp);
        return out;
    }

    fs::path root, slots;
    Bytes original;
};

TEST_F(HistoryVerbs, WritersKeepVersionsThatRestoreBringsBack) {
    EXPECT_EQ(zkedit("history", {"@S@"}).out, "no versions of " + slots.string() + " are kept\n");
    ASSERT_EQ(zkedit("set", {"@S@", "1", "weapons.1.power=5"}).status, 0);
    const Bytes first_edit = slot();
    ASSERT_EQ(zkedit("set", {"@S@", "1", "weapons.1.power=6"}).status, 0);
    const Bytes second_edit = slot();
    std::vector<std::string> kept = stamps();
    ASSERT_EQ(kept.size(), 2u);   // the original, then the first edit

    const Ran listed = zkedit("history", {"@S@"});
    EXPECT_EQ(listed.status, 0);
    EXPECT_EQ(listed.out.find("SAVE1.ZKN  " + kept[0] + "  " + host::stamp_time(kept[0]) + "  3 weapons: "), 0u)
        << listed.out;
    // The newest says how the slot file differs from it now, as set and diff say it.
    EXPECT_NE(listed.out.find("differs from the slot file now: weapons.1.power: 5 -> 6\nSAVE1.ZKN  " + kept[1]),
              std::string::npos)
        << listed.out;

    // The newest that differs (the first edit) comes back; the second edit is kept first.
    const Ran restored = zkedit("restore", {"@S@", "1"});
    EXPECT_EQ(restored.status, 0) << restored.err;
    EXPECT_EQ(slot(), first_edit);
    kept = stamps();
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(restored.out, "restored SAVE1.ZKN to the version of " + host::stamp_time(kept[1]) + " (" + kept[1] +
                                "); what it held is kept as " + kept[0] + "\n");
    Bytes newest;
    ASSERT_EQ(host::read_version(host::list_versions(host::history_folder(), fs::canonical(slots).string(), 1)[0],
                                 newest).result,
              host::VersionRead::read);
    EXPECT_EQ(newest, second_edit);

    // A version named by its stamp; JSON of both verbs.
    const Ran back = zkedit("restore", {"--json", "@S@", "SAVE1.ZKN", kept[2]});
    EXPECT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(slot(), original);
    const auto j = nlohmann::json::parse(back.out);
    EXPECT_EQ(j["restored"], kept[2]);
    EXPECT_EQ(j["kept"], stamps().at(0));   // the first edit, kept again as the newest
    const auto all = nlohmann::json::parse(zkedit("history", {"--json", "@S@", "1"}).out);
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[3]["version"], kept[2]);
    EXPECT_EQ(all[3]["same_as_now"], true);
    EXPECT_EQ(all[0]["same_as_now"], false);
    EXPECT_EQ(all[0]["differs_now"], nlohmann::json::array({"weapons.1.power: 5 -> 120"}));
    EXPECT_EQ(all[1]["differs_now"], nullptr);   // only the newest says it
    EXPECT_EQ(all[0]["weapons"], 3);

    // A slot file that is gone is made again from the newest version.
    fs::remove(slots / "SAVE1.ZKN");
    EXPECT_EQ(zkedit("restore", {"@S@", "1"}).status, 0);
    EXPECT_EQ(slot(), first_edit);   // kept last, before the original came back
}

TEST_F(HistoryVerbs, AVersionIsNamedByAnyUniqueBeginningOfItsStamp) {
    const std::string history = host::history_folder(), origin = fs::canonical(slots).string();
    const int64_t jan15 = int64_t(1800000000) * 1000000;   // 2027-01-15 08:00:00 UTC
    const Bytes a(2326, 'a'), b(2326, 'b'), c(2326, 'c');
    ASSERT_EQ(host::keep_version(history, origin, 1, a, jan15).error, "");
    ASSERT_EQ(host::keep_version(history, origin, 1, b, jan15 + int64_t(1800) * 1000000).error, "");
    ASSERT_EQ(host::keep_version(history, origin, 1, c, jan15 + int64_t(86400) * 1000000).error, "");
    // A beginning several stamps share is refused, naming them; so is one of any length.
    for (const std::string shared : {"2", "2027", "20270115"}) {
        const Ran r = zkedit("restore", {"@S@", "1", shared});
        EXPECT_EQ(r.status, 2) << shared;
        EXPECT_NE(r.err.find("VERSION '" + shared + "' is the beginning of "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("20270115-083000.000000, "), std::string::npos) << r.err;   // named
    }
    EXPECT_EQ(slot(), original);
    EXPECT_EQ(zkedit("restore", {"@S@", "1", "20270115-0830"}).status, 0);
    EXPECT_EQ(slot(), b);
    EXPECT_EQ(zkedit("restore", {"@S@", "SAVE1.ZKN", "20270116"}).status, 0);
    EXPECT_EQ(slot(), c);
    // SLOT VERSION in the place of PLACE SLOT: a short beginning is a version, a digit a slot.
    const std::string here = fs::current_path();
    fs::current_path(slots);
    const Ran short_one = zkedit("restore", {"1", "20270115-080"});
    fs::current_path(here);
    EXPECT_EQ(short_one.status, 0) << short_one.err;
    EXPECT_EQ(slot(), a);
}

// A file past the cap of a slot file (16 MiB) planted under a version's name is never
// read: history lists it as too large, and diff and restore of it end with status 1 and
// one line naming the version's file, writing nothing.
TEST_F(HistoryVerbs, AVersionPastTheCapIsNeverRead) {
    ASSERT_EQ(zkedit("set", {"@S@", "1", "weapons.1.power=5"}).status, 0);
    const Bytes edited = slot();
    const fs::path folder = fs::path(host::list_versions(host::history_folder(), fs::canonical(slots).string(), 1)
                                         .at(0).path).parent_path();
    const std::string stamp = "20991231-235959.000000";
    const fs::path planted = folder / ("SAVE1-" + stamp + ".ZKN");
    { std::ofstream(planted) << "x"; }
    fs::resize_file(planted, 200u << 20);   // sparse: nothing is written to the disk
    const std::string too_large = "the version file " + planted.string() +
                                  " is too large to be a slot file (209715200 bytes; more than 16 MiB is never read)";
    rusage before{};
    getrusage(RUSAGE_SELF, &before);

    const Ran history = zkedit("history", {"@S@", "1"});
    EXPECT_EQ(history.status, 0) << history.err;
    EXPECT_EQ(history.out.rfind("SAVE1.ZKN  " + stamp + "  2099-12-31 23:59:59 UTC  too large to be a slot file "
                                "(209715200 bytes; more than 16 MiB is never read)  changed the file's length  "
                                "differs from the slot file now: the file's length\n", 0), 0u)
        << history.out;
    const auto listed = nlohmann::json::parse(zkedit("history", {"--json", "@S@", "1"}).out);
    EXPECT_EQ(listed.at(0)["bytes"], 209715200u);
    EXPECT_FALSE(listed.at(0).contains("names"));
    EXPECT_EQ(listed.at(0)["same_as_now"], false);
    struct Case {
        const char* verb;
        std::vector<std::string> args;
        std::string err;
    };
    const Case cases[] = {
        {"diff", {"@S@", "1@" + stamp, "1"}, "zkedit diff: " + too_large + "\n"},
        {"restore", {"@S@", "1", stamp}, "zkedit restore: " + too_large + "; nothing written\n"},
        {"restore", {"@S@", "1"}, "zkedit restore: " + too_large + "; nothing written\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        const Ran r = zkedit(c.verb, c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(slot(), edited);
    }
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024) << "KB more at the peak: the planted file was read";
    // Without it, the kept version is restored as ever.
    fs::remove(planted);
    ASSERT_EQ(zkedit("restore", {"@S@", "1"}).status, 0);
    EXPECT_EQ(slot(), original);
}

TEST_F(HistoryVerbs, RefusalsWriteNothing) {
    ASSERT_EQ(zkedit("set", {"@S@", "1", "weapons.1.power=5"}).status, 0);
    const Bytes edited = slot();
    const std::string stamp = stamps().at(0);
    const std::string home = getenv("HOME") ? getenv("HOME") : "";
    host::PlaceLock held;
    rlimit file_limit{};
    getrlimit(RLIMIT_FSIZE, &file_limit);
    const auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
        std::function<void()> before = {};
    };
    const Case cases[] = {
        {{"@S@", "2"}, 4, "zkedit restore: no version of SAVE2.ZKN in @S@ is kept"},
        {{"@S@", "1", "20991231"}, 4, "zkedit restore: no version 20991231 of SAVE1.ZKN is kept"},
        {{"@S@", "1", "9"}, 4, "zkedit restore: no version 9 of SAVE1.ZKN is kept"},
        {{"@S@", "1", "2026-"}, 2, "zkedit restore: bad VERSION '2026-'"},
        {{"@S@", "1", "20261220 1005"}, 2, "zkedit restore: bad VERSION '20261220 1005'"},
        {{"@S@", "1", stamp, "x"}, 2, "zkedit restore: too many arguments"},
        {{}, 2, "zkedit restore: no SLOT given"},
        {{"@S@", "1"}, 1, "zkedit restore: what SAVE1.ZKN holds now cannot be kept (",
         [&] {   // a disk that takes no file as long as a save
             rlimit small = file_limit;
             small.rlim_cur = 2000;
             setrlimit(RLIMIT_FSIZE, &small);
         }},
        // After the history has kept what it holds:
        {{"@S@", "1"}, 1, "zkedit restore: SAVE1.ZKN cannot be written (it is read-only); it is as it was",
         [this] { fs::permissions(slots / "SAVE1.ZKN", fs::perms::owner_write, fs::perm_options::remove); }},
        {{"@S@", "1"}, 1, "in use by another zkedit (process " + std::to_string(getpid()) + ")",
         [&] { held = std::move(host::lock_place(slots.string()).lock); }},
        {{"@S@", "1"}, 1, std::string("zkedit restore: no history: ") + host::NO_HISTORY_FOLDER,
         [] {   // the environment names no history folder
             unsetenv("XDG_STATE_HOME");
             unsetenv("HOME");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        if (c.before) c.before();
        const Ran r = zkedit("restore", c.args);
        EXPECT_EQ(r.status, c.status);
        std::string want = c.err;
        if (auto at = want.find("@S@"); at != std::string::npos) want.replace(at, 3, slots.string());
        EXPECT_NE(r.err.find(want), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);
        EXPECT_EQ(slot(), edited);
        held.release();
        setenv("XDG_STATE_HOME", (root / "state").c_str(), 1);
        setenv("HOME", home.c_str(), 1);
        setrlimit(RLIMIT_FSIZE, &file_limit);
        fs::permissions(slots / "SAVE1.ZKN", fs::perms::owner_write, fs::perm_options::add);
    }
    std::signal(SIGXFSZ, previous_handler);
    ASSERT_EQ(zkedit("restore", {"@S@", "1"}).status, 0);
    EXPECT_EQ(slot(), original);
    ASSERT_EQ(zkedit("restore", {"@S@", "1"}).status, 0);   // and back to the edit
    EXPECT_EQ(slot(), edited);
    // Naming the version that the file holds now writes nothing.
    std::string same;
    for (const auto& v : nlohmann::json::parse(zkedit("history", {"--json", "@S@", "1"}).out))
        if (v["same_as_now"] == true) same = v["version"];
    ASSERT_FALSE(same.empty());
    const auto mtime = fs::last_write_time(slots / "SAVE1.ZKN");
    const Ran again = zkedit("restore", {"@S@", "1", same});
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.out.rfind("SAVE1.ZKN already holds the version of ", 0), 0u) << again.out;
    EXPECT_EQ(fs::last_write_time(slots / "SAVE1.ZKN"), mtime);
}

}  // namespace
