// The whole editor under faults. A pass (choose a slot, edit a value, flip a switch,
// answer yes, leave) where each allocation in turn fails once, with EMS and without: the
// program goes on, every window it opened is closed, the slot menu looks the same after
// the pass as before it, all memory comes back, and the files hold either nothing new or
// exactly the edit with its backup (nothing new when the save question could not be
// shown). Then the file faults of a save: a backup folder that takes no new file, a
// read-only slot file, a slot file removed between load and save, and writes cut short
// by a file size limit, each checked for what it leaves in the files and what the user
// was told.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <optional>

#include "app/app.h"
#include "app_fixture.h"
#include "support/difference.h"

namespace {

using test::Bytes;
namespace fs = std::filesystem;

// ---- Allocation failures over a whole pass --------------------------------------------------

// What the user does at each wait, chosen from the window the program waits in, so that
// the pass still goes through when a window or a zone list could not be made: a box
// that did not open is not waited in, and a menu that comes back is answered again.
class PassDriver {
public:
    explicit PassDriver(pc98::Machine& m) : m_(m) {}

    void step() {
        if (++waits_ > 200) throw std::runtime_error("the pass does not end");
        const Window* w = current_window;
        if (w == nullptr) throw std::runtime_error("a wait with no window");
        if (w->x == 160 && w->y == 80) return menu();
        if (w->x == 120 && w->y == 48) return form();
        if (w->x == 120 && w->y == 304) return item_switch();
        if (w->x == 280 && w->y == 304) return key(pc98::HostKey::esc, [this] { pass_done = true; });
        if (w->x == 376 && w->y == 302 && w->cols == 30) {   // save?
            asked_to_save = true;
            if (before_save) before_save();
            return type("y");
        }
        if (w->x == 376 && w->y == 301) return type(pass_done ? "y" : "n");  // leave?
        if (w->x == 376 && w->y == 302) {   // a message: its box is 2 columns wider than its text
            message_columns.push_back(w->cols);
            return key(pc98::HostKey::return_);
        }
        throw std::runtime_error("a wait in a window the pass does not know");
    }

    bool pass_done = false;
    bool asked_to_save = false;             // the save question was shown
    std::function<void()> before_save;     // runs as the save question is answered
    std::vector<int16_t> message_columns;  // each message box shown
    int waits() const { return waits_; }
    std::vector<test::Planes> menu_screens;   // the screen at each first wait in the menu

private:
    static constexpr int ITEM2_X = 240, ITEM2_Y = 145;   // item 2 of the slot menu
    static constexpr int AWAY_X = 600, AWAY_Y = 20;      // over the desktop only

    // Each visit first takes the pointer over the desktop and keeps the screen there,
    // then points at item 2 (or, after the pass, at no item) and presses RETURN.
    void menu() {
        if (!in_menu_) {
            in_menu_ = true;
            if (m_.mouse.x != AWAY_X || m_.mouse.y != AWAY_Y) return m_.mouse.move_to(AWAY_X, AWAY_Y);
        }
        if (!kept_) {
            kept_ = true;
            menu_screens.push_back(m_.vram.planes);
        }
        const int x = pass_done ? AWAY_X : ITEM2_X, y = pass_done ? AWAY_Y : ITEM2_Y;
        if (m_.mouse.x != x || m_.mouse.y != y) return m_.mouse.move_to(x, y);
        key(pc98::HostKey::return_);
    }
    void form() {
        leave_menu();
        // The pointer goes back over the desktop first, so that the menu shows no
        // highlight when it comes back.
        if (m_.mouse.x != AWAY_X) return m_.mouse.move_to(AWAY_X, AWAY_Y);
        if (!typed_) {
            typed_ = true;
            return type("150\r");
        }
        key(pc98::HostKey::esc);
    }
    void item_switch() {
        if (!flipped_) {
            flipped_ = true;
            return key(pc98::HostKey::up);
        }
        key(pc98::HostKey::esc);
    }
    void leave_menu() { in_menu_ = kept_ = false; }
    void key(pc98::HostKey k, const std::function<void()>& then = {}) {
        leave_menu();
        m_.console.press(k);
        if (then) then();
    }
    void type(const char* bytes) {
        leave_menu();
        for (const char* p = bytes; *p != 0; ++p) m_.console.type_byte(static_cast<uint8_t>(*p));
    }

    pc98::Machine& m_;
    int waits_ = 0;
    bool in_menu_ = false;
    bool kept_ = false;
    bool typed_ = false;
    bool flipped_ = false;
};

struct Outcome {
    bool failure_seen = false;   // the n-th allocation came within the run
    bool pass_done = false;
    bool asked_to_save = false;
    int waits = 0;
    std::vector<int16_t> message_columns;
    std::string console;         // all console output
    size_t blocks_kept = 0, ems_handles_kept = 0;
    bool windows_left = false;
    std::vector<test::Planes> menu_screens;
};

// The program from start to end on `config`, the user acting as PassDriver does; the
// n-th allocation fails (0: none). Plain results, so that a forked child can run it too.
Outcome run_program(const pc98::MachineConfig& config, uint64_t fail_nth = 0,
                const std::function<void()>& before_save = {}) {
    pc98::Machine machine(config);
    program_reset();
    test::TestHost host;
    PassDriver driver(machine);
    driver.before_save = before_save;
    host.on_idle = [&] { driver.step(); };
    machine.host = &host;
    machine.memory.fail_nth(fail_nth);
    zkedit_main();
    machine.host = nullptr;
    Outcome r;
    r.failure_seen = fail_nth != 0 && machine.memory.fail_countdown == 0;
    r.pass_done = driver.pass_done;
    r.asked_to_save = driver.asked_to_save;
    r.waits = driver.waits();
    r.message_columns = driver.message_columns;
    r.console = machine.console.stdout_log;
    r.blocks_kept = machine.memory.block_count();
    r.ems_handles_kept = machine.ems.handles_open();
    r.windows_left = window_stack != nullptr;
    r.menu_screens = driver.menu_screens;
    return r;
}

class Faults : public test::TempFolders, public ::testing::Test {
protected:
    const SaveImage original = samples::make_image(2, 3);

    void SetUp() override {
        ASSERT_TRUE(samples::write_file(cwd / "SAVE2.ZKN", samples::bytes_of(original)));
    }
    // The edit of the pass: power 150 in row 1, every item flag set.
    SaveImage edited() const {
        SaveImage e = original;
        e.weapons[0].power = 150;
        std::memset(e.item_flags, 1, sizeof e.item_flags);
        e.item_flags[9] = 8;
        return e;
    }
    static Bytes read(const fs::path& p) { return samples::read_file(p); }
    static int16_t box_columns(const uint8_t* text) {
        return int16_t(std::strlen(reinterpret_cast<const char*>(text)) + 2);
    }
    // Whatever happened, the program ended with its windows closed and its memory back.
    static void expect_clean_end(const Outcome& r) {
        EXPECT_FALSE(r.windows_left);
        EXPECT_EQ(r.blocks_kept, 0u);
        EXPECT_EQ(r.ems_handles_kept, 0u);
        for (size_t i = 1; i < r.menu_screens.size(); ++i)
            EXPECT_EQ(test::plane_difference(r.menu_screens[i], r.menu_screens[0]), "") << "menu visit " << i;
    }
};

class AllocationFaults : public Faults, public ::testing::WithParamInterface<bool> {
protected:
    Outcome run_pass(uint64_t n) {
        std::error_code ignored;
        fs::remove(cwd / "SAVE2.old", ignored);
        EXPECT_TRUE(samples::write_file(cwd / "SAVE2.ZKN", samples::bytes_of(original)));
        pc98::MachineConfig config = folder_config();
        config.ems_pages = GetParam() ? 256 : 0;
        const Outcome r = run_program(config, n);
        expect_clean_end(r);
        // A save question that could not be shown writes nothing.
        if (r.pass_done && r.asked_to_save) {
            EXPECT_EQ(read(cwd / "SAVE2.ZKN"), samples::bytes_of(edited()));
            EXPECT_EQ(read(cwd / "SAVE2.old"), samples::bytes_of(original));
        } else {
            EXPECT_EQ(read(cwd / "SAVE2.ZKN"), samples::bytes_of(original));
            EXPECT_FALSE(fs::exists(cwd / "SAVE2.old"));
        }
        EXPECT_TRUE(r.message_columns.empty());
        return r;
    }
};

TEST_P(AllocationFaults, EachAllocationFailingOnceLeavesTheProgramWhole) {
    const Outcome clean = run_pass(0);
    ASSERT_TRUE(clean.pass_done);
    uint64_t n = 1;
    for (;; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n));
        const Outcome r = run_pass(n);
        if (!r.failure_seen) break;
        // Only a slot menu that cannot be opened ends the program without a pass, and
        // then before the first wait.
        if (!r.pass_done) {
            EXPECT_EQ(r.waits, 0);
        }
        if (HasFailure()) break;
    }
    EXPECT_GT(n, 5u);   // the pass makes several allocations, each of them was failed once
}

INSTANTIATE_TEST_SUITE_P(Store, AllocationFaults, ::testing::Values(true, false),
                         [](const auto& p) { return std::string(p.param ? "Ems" : "Conventional"); });

// Save data with BS bytes in its names (found by the fuzzer): the list must not draw
// them as moves back out of the weapon window, or the desktop keeps their marks.
TEST_F(Faults, NamesOfBackspacesStayInTheirWindow) {
    SaveImage corrupt = original;
    for (int i = 0; i < 3; ++i) {
        std::memset(corrupt.weapons[i].name, 0x08, sizeof corrupt.weapons[i].name - 1);
        std::memset(corrupt.weapons[i].suffix, 0x08, sizeof corrupt.weapons[i].suffix - 1);
    }
    ASSERT_TRUE(samples::write_file(cwd / "SAVE2.ZKN", samples::bytes_of(corrupt)));
    const Outcome r = run_program(folder_config());
    ASSERT_EQ(r.menu_screens.size(), 2u);
    expect_clean_end(r);
    SaveImage e = corrupt;
    e.weapons[0].power = 150;
    std::memset(e.item_flags, 1, sizeof e.item_flags);
    e.item_flags[9] = 8;
    EXPECT_EQ(read(cwd / "SAVE2.ZKN"), samples::bytes_of(e));
}

// ---- File faults of a save ----------------------------------------------------------------------

class FileFaults : public Faults {
protected:
    Outcome run_pass(const std::function<void()>& before_save = {}) {
        const Outcome r = run_program(folder_config(), 0, before_save);
        expect_clean_end(r);
        EXPECT_TRUE(r.pass_done);
        return r;
    }
    std::vector<std::string> cwd_names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(cwd)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    static bool told(const Outcome& r, const char* text) { return r.console.find(text) != std::string::npos; }
};

// The backup cannot be created: the user sees the box, the slot file is not touched.
TEST_F(FileFaults, BackupFolderThatTakesNoFile) {
    fs::permissions(cwd, fs::perms::owner_write, fs::perm_options::remove);
    const Outcome r = run_pass();
    fs::permissions(cwd, fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ(r.message_columns, std::vector<int16_t>{box_columns("ファイルが作成できません"_sj)});
    EXPECT_EQ(read(cwd / "SAVE2.ZKN"), samples::bytes_of(original));
    EXPECT_FALSE(fs::exists(cwd / "SAVE2.old"));
}

// The slot file turns read-only or goes away after it was loaded: the backup holds it
// as loaded, the console says the slot file was not found, and nothing else is written.
TEST_F(FileFaults, SlotFileMadeReadOnlyBeforeTheSave) {
    const Outcome r = run_pass([this] {
        fs::permissions(cwd / "SAVE2.ZKN", fs::perms::owner_write, fs::perm_options::remove);
    });
    EXPECT_TRUE(r.message_columns.empty());
    EXPECT_TRUE(told(r, "ファイルが見つかりません (SAVE2.ZKN)"));
    EXPECT_EQ(read(cwd / "SAVE2.ZKN"), samples::bytes_of(original));
    EXPECT_EQ(read(cwd / "SAVE2.old"), samples::bytes_of(original));
}

TEST_F(FileFaults, SlotFileRemovedBeforeTheSave) {
    const Outcome r = run_pass([this] { fs::remove(cwd / "SAVE2.ZKN"); });
    EXPECT_TRUE(told(r, "ファイルが見つかりません (SAVE2.ZKN)"));
    EXPECT_EQ(read(cwd / "SAVE2.old"), samples::bytes_of(original));
    EXPECT_FALSE(fs::exists(cwd / "SAVE2.ZKN"));   // not made again from the edit
    EXPECT_EQ(cwd_names(), std::vector<std::string>{"SAVE2.old"});
}

// A file size limit cuts every write short at `limit` bytes. The whole program runs in a
// forked child under the limit (SIGXFSZ ignored, so that a write fails instead), so that
// the test process is never limited; the child reports the columns of the message box it
// saw, or 0 for none, as its exit status (255: it did not end as it should).
int run_limited(const pc98::MachineConfig& config, rlim_t limit, bool& console_told) {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipe_fds[0]);
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit l{};
        getrlimit(RLIMIT_FSIZE, &l);
        l.rlim_cur = limit;
        int status = 255;
        if (setrlimit(RLIMIT_FSIZE, &l) == 0) {
            try {
                const Outcome r = run_program(config);
                const bool clean = r.pass_done && !r.windows_left && r.blocks_kept == 0;
                const char told = r.console.find("書き込みに失敗しました") != std::string::npos;
                if (write(pipe_fds[1], &told, 1) == 1 && clean && r.message_columns.size() <= 1)
                    status = r.message_columns.empty() ? 0 : r.message_columns[0];
            } catch (...) {
            }
        }
        _exit(status);
    }
    close(pipe_fds[1]);
    char told = 0;
    console_told = read(pipe_fds[0], &told, 1) == 1 && told != 0;
    close(pipe_fds[0]);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

TEST_F(FileFaults, WriteCutShortByAFileSizeLimit) {
    const int16_t write_failed = box_columns("書き込みに失敗しました"_sj);
    for (rlim_t limit : {rlim_t(0), rlim_t(1), rlim_t(1000), rlim_t(SAVE_IMAGE_SIZE - 1)}) {
        SCOPED_TRACE(limit);
        std::error_code ignored;
        fs::remove(cwd / "SAVE2.old", ignored);
        bool console_told = true;
        // The backup comes first and is cut short: the box tells it, the slot file is
        // as it was, and no backup is made of a part of the bytes as loaded.
        EXPECT_EQ(run_limited(folder_config(), limit, console_told), write_failed);
        EXPECT_FALSE(console_told);
        EXPECT_EQ(read(cwd / "SAVE2.ZKN"), samples::bytes_of(original));
        EXPECT_EQ(cwd_names(), std::vector<std::string>{"SAVE2.ZKN"});
    }
    // A limit that holds the image lets the whole save through.
    bool console_told = true;
    EXPECT_EQ(run_limited(folder_config(), SAVE_IMAGE_SIZE, console_told), 0);
    EXPECT_FALSE(console_told);
    EXPECT_EQ(read(cwd / "SAVE2.ZKN"), samples::bytes_of(edited()));
    EXPECT_EQ(read(cwd / "SAVE2.old"), samples::bytes_of(original));
}

}  // namespace
