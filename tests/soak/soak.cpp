// zk_soak ZKEDIT DIR EVENTS SEED [KILL_SECONDS]: a long headless run of random user events over the
// sample slots. A seeded generator writes the events as headless scripts of CHUNK
// events each; ZKEDIT (a sanitizer build, under ctest) runs each script on DIR, which
// keeps its files from run to run. A run may end by itself (the user left) or with the
// script used up; anything else (a crash, a sanitizer or leak report, another exit
// status) fails the soak. After each run the files must be consistent with what a user
// can do:
// - each slot file and its backup are valid edits of the slot as first written: every
//   byte the editor does not own is unchanged, a changed value is one a field can give
//   (-99 to 999), the item flags and expansions are as first written or as their switch
//   sets them;
// - a slot file that changed in the run has a backup;
// - every version the history kept of it is such an edit too.
// Then, for KILL_SECONDS, the kill loop: ZKEDIT runs a script of save after save and is
// killed (SIGKILL) at a random moment of it, again and again; after each kill the same
// checks hold, so no file is ever left half written; the next run finds the folder free
// (the lock went with the killed process) and clears what the kill left beside the slots.
// Made-up slot contents come from tools/samples.h.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "tools/samples.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

constexpr long CHUNK = 2000;

// ---- The events -------------------------------------------------------------------------

// Places worth pointing at: slot menu items, weapon fields, the switches, the boxes.
struct Spot {
    int x, y;
};
constexpr Spot SPOTS[] = {
    {240, 109}, {240, 127}, {240, 145}, {240, 163}, {240, 181}, {240, 199}, {240, 217},
    {240, 235}, {240, 253}, {240, 271},                          // the ten slots
    {600, 20},  {10, 390},                                       // the desktop only
    {400, 119}, {440, 137}, {480, 155}, {400, 173},              // weapon fields
    {200, 334}, {400, 334},                                      // item, expansion switch
    {450, 330}, {450, 350},                                      // boxes
};

// RETURN comes only with the pointer over a slot (see Generator).
constexpr const char* KEYS[] = {"ESC",  "BS",     "TAB",  "SPACE", "INS",
                                "DEL",  "UP",     "DOWN", "LEFT", "RIGHT", "HOME",
                                "HELP", "ROLLUP", "F1",   "SHIFT+HOME", "CTRL+C"};

// The user presses RETURN or clicks the left button only while the pointer is (as far
// as the generator knows) over a slot of the slot menu, so that the question to leave
// comes seldom: ENTER or a click on no item of the menu asks it. Everything else goes
// anywhere.
class Generator {
public:
    explicit Generator(uint32_t seed) : rng_(seed) {}

    std::string event() {
        for (;;) {
            const int r = pick(100);
            std::ostringstream s;
            if (r < 22) {
                s << "key " << KEYS[pick(sizeof KEYS / sizeof *KEYS)];
            } else if (r < 32) {
                const int k = pick(3);
                if (k == 1 && !on_slot_) continue;
                s << "key " << (k == 0 ? "ESC" : k == 1 ? "RETURN" : "DOWN");
            } else if (r < 50) {
                static constexpr const char* TEXTS[] = {"0", "1", "5", "9", "-", "12", "150", "999", "-99", "7"};
                s << "type " << TEXTS[pick(10)];
            } else if (r < 56) {
                s << "key " << (pick(2) ? "y" : "n");
            } else if (r < 60) {
                const int b = pick(256);
                if (b == 0x0D) continue;
                s << "bytes " << hex(b);   // any other console byte
            } else if (r < 72) {
                const int i = pick(sizeof SPOTS / sizeof *SPOTS);
                on_slot_ = i < 10;
                s << "move " << SPOTS[i].x << ' ' << SPOTS[i].y;
            } else if (r < 76) {
                on_slot_ = false;
                s << "move " << pick(640) << ' ' << pick(400);
            } else if (r < 90) {
                const bool left = pick(4) != 0;
                if (left && !on_slot_) continue;
                s << "click " << (left ? "left" : "right");
            } else if (r < 94) {
                if (pick(2)) s << "press right";
                else s << "release " << (pick(2) ? "left" : "right");
            } else {
                s << "wait " << pick(1200);
            }
            return s.str();
        }
    }

private:
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    static std::string hex(int b) {
        char buf[4];
        std::snprintf(buf, sizeof buf, "%02X", b);
        return buf;
    }
    std::mt19937 rng_;
    bool on_slot_ = false;
};

// ---- The files ----------------------------------------------------------------------------

Bytes read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return {};
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Empty when `now` is a valid edit of `first`, else what is wrong.
std::string check_edit(const Bytes& first, const Bytes& now) {
    if (now.size() != first.size()) return "its size changed";
    SaveImage a, b;
    std::memcpy(&a, first.data(), sizeof a);
    std::memcpy(&b, now.data(), sizeof b);
    std::vector<bool> owned(sizeof a, false);
    for (int i = 0; i < 9; ++i) {
        if (a.weapons[i].name[0] == 0) continue;
        const size_t base = offsetof(SaveImage, weapons) + sizeof(WeaponRecord) * size_t(i);
        for (size_t k = offsetof(WeaponRecord, power); k < offsetof(WeaponRecord, rest); ++k)
            owned[base + k] = true;
        const int16_t before[3] = {a.weapons[i].power, a.weapons[i].ammo, a.weapons[i].consumption};
        const int16_t after[3] = {b.weapons[i].power, b.weapons[i].ammo, b.weapons[i].consumption};
        for (int c = 0; c < 3; ++c)
            if (after[c] != before[c] && (after[c] < -99 || after[c] > 999))
                return "weapon " + std::to_string(i) + " holds " + std::to_string(after[c]);
    }
    for (size_t k = 0; k < 20; ++k) owned[offsetof(SaveImage, item_flags) + k] = true;
    for (size_t i = 0; i < sizeof a; ++i)
        if (!owned[i] && now[i] != first[i]) return "byte " + std::to_string(i) + " changed";
    uint8_t items_set[16];
    std::memset(items_set, 1, 16);
    items_set[9] = 8;
    if (std::memcmp(b.item_flags, a.item_flags, 16) != 0 && std::memcmp(b.item_flags, items_set, 16) != 0)
        return "item flags neither as written nor set";
    const uint8_t expansions_set[4] = {0x50, 0x50, 0x50, 0x50};
    if (std::memcmp(b.expansions, a.expansions, 4) != 0 && std::memcmp(b.expansions, expansions_set, 4) != 0)
        return "expansions neither as written nor set";
    return {};
}

struct Slot {
    fs::path file, backup;
    Bytes first;
};

// ---- Running the program --------------------------------------------------------------

// Exit status of ZKEDIT on the script, or -1 when it did not exit normally; killed
// (SIGKILL) after `kill_after_us` microseconds when that is not negative (-2 then, when
// the kill came before it ended).
int run(const std::string& zkedit, const fs::path& script, const fs::path& dir, const fs::path& log,
        long kill_after_us = -1) {
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            dup2(fd, 1);
            dup2(fd, 2);
        }
        // The history of saves goes beside the slots, never into the user's state folder.
        setenv("XDG_STATE_HOME", (dir.parent_path() / "state").c_str(), 1);   // DIR/../state
        execl(zkedit.c_str(), zkedit.c_str(), "--script", script.c_str(), dir.c_str(), nullptr);
        _exit(127);
    }
    if (kill_after_us >= 0) {
        usleep(static_cast<useconds_t>(kill_after_us));
        kill(pid, SIGKILL);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL && kill_after_us >= 0) return -2;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Empty when every slot file, its backup and its kept versions are valid edits, and a
// slot file that changed since `before` has a backup; else what is wrong.
std::string check_slots(const std::vector<Slot>& slots, const std::vector<Bytes>& before, const fs::path& state) {
    for (size_t i = 0; i < slots.size(); ++i) {
        const Slot& s = slots[i];
        const Bytes file = read_file(s.file), backup = read_file(s.backup);
        std::string why = check_edit(s.first, file);
        if (why.empty() && !backup.empty()) why = check_edit(s.first, backup);
        if (why.empty() && file != before[i] && backup.empty()) why = "it changed without a backup";
        std::error_code ec;
        for (fs::recursive_directory_iterator it(state, ec), end; why.empty() && !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            if (name.rfind(s.file.filename().string().substr(0, 5) + "-", 0) == 0)
                if (std::string bad = check_edit(s.first, read_file(it->path())); !bad.empty())
                    why = "its version " + name + ": " + bad;
        }
        if (!why.empty()) return s.file.filename().string() + ": " + why;
    }
    return {};
}

// A script of `passes` saves, slot after slot: each sets a new power in row 1 and
// answers yes.
void write_save_loop(const fs::path& script, int passes) {
    std::ofstream out(script);
    for (int p = 0; p < passes; ++p)
        out << "move 240 " << 109 + 18 * (p % 4) << "\nclick left\ntype " << 100 + p % 900
            << "\nkey RETURN\nkey ESC\nkey ESC\nkey ESC\nkey y\n";
    out << "move 600 20\nkey RETURN\nkey y\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5 && argc != 6) {
        std::fprintf(stderr, "usage: zk_soak ZKEDIT DIR EVENTS SEED [KILL_SECONDS]\n");
        return 2;
    }
    const std::string zkedit = argv[1];
    const fs::path dir = argv[2];
    const long events = std::atol(argv[3]);
    const uint32_t seed = static_cast<uint32_t>(std::strtoul(argv[4], nullptr, 10));
    const double kill_seconds = argc == 6 ? std::atof(argv[5]) : 0;
    Generator generator(seed);
    const fs::path state = dir / "state";   // the runs' XDG_STATE_HOME (see run)

    std::error_code ignored;
    fs::remove_all(dir, ignored);
    fs::create_directories(dir / "slots");
    std::vector<Slot> slots;
    for (int i = 0; i < 4; ++i) {
        const std::string name = samples::sample_slots[i].file;
        Slot s{dir / "slots" / name, dir / "slots" / (name.substr(0, 6) + "old"),
               samples::bytes_of(samples::sample_image(i))};
        if (!samples::write_file(s.file, s.first)) return 1;
        slots.push_back(std::move(s));
    }

    // (<chrono> does not compile to Shift-JIS: its unit suffixes hold a micro sign.)
    const auto now_s = [] {
        timespec t{};
        clock_gettime(CLOCK_MONOTONIC, &t);
        return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
    };
    const double start = now_s();
    long done = 0, runs = 0, left_by_user = 0;
    while (done < events) {
        const long n = std::min(CHUNK, events - done);
        const fs::path script = dir / "script";
        {
            std::ofstream out(script);
            for (long i = 0; i < n; ++i) out << generator.event() << '\n';
        }
        std::vector<Bytes> files_before;
        for (const Slot& s : slots) files_before.push_back(read_file(s.file));
        const int status = run(zkedit, script, dir / "slots", dir / "log");
        ++runs;
        if (status != 0 && status != 3) {
            std::fprintf(stderr, "zk_soak: run %ld (events %ld-%ld) ended with status %d; see %s and %s\n",
                         runs, done + 1, done + n, status, (dir / "log").c_str(), script.c_str());
            return 1;
        }
        left_by_user += status == 0;
        if (const std::string why = check_slots(slots, files_before, state); !why.empty()) {
            std::fprintf(stderr, "zk_soak: after run %ld, %s (script %s)\n", runs, why.c_str(), script.c_str());
            return 1;
        }
        done += n;
    }
    const double seconds = now_s() - start;
    int saved = 0;
    for (const Slot& s : slots) saved += read_file(s.file) != s.first;
    std::printf("zk_soak: %ld events in %ld runs (%ld left by the user) in %.1f s; %d of %zu slots changed\n",
                events, runs, left_by_user, seconds, saved, slots.size());
    if (kill_seconds <= 0) return 0;

    // The kill loop. One whole run first tells how long the script takes; each kill
    // then comes at a random moment within that.
    const fs::path script = dir / "save-loop";
    write_save_loop(script, 20);
    std::vector<Bytes> files_before;
    for (const Slot& s : slots) files_before.push_back(read_file(s.file));
    const double whole_start = now_s();
    if (const int status = run(zkedit, script, dir / "slots", dir / "log"); status != 0) {
        std::fprintf(stderr, "zk_soak: the save loop ended with status %d; see %s\n", status, (dir / "log").c_str());
        return 1;
    }
    const long whole_us = std::max(1000L, long((now_s() - whole_start) * 1e6));
    std::mt19937 rng(seed);
    long kills = 0;
    const double kill_start = now_s();
    while (now_s() - kill_start < kill_seconds) {
        files_before.clear();
        for (const Slot& s : slots) files_before.push_back(read_file(s.file));
        const long at = std::uniform_int_distribution<long>(0, whole_us)(rng);
        const int status = run(zkedit, script, dir / "slots", dir / "log", at);
        if (status != -2 && status != 0) {
            std::fprintf(stderr, "zk_soak: a save loop to be killed after %ld us ended with status %d; see %s\n",
                         at, status, (dir / "log").c_str());
            return 1;
        }
        kills += status == -2;
        if (const std::string why = check_slots(slots, files_before, state); !why.empty()) {
            std::fprintf(stderr, "zk_soak: after a kill at %ld us, %s\n", at, why.c_str());
            return 1;
        }
    }
    // A whole run after the kills leaves nothing of theirs beside the slot files.
    if (const int status = run(zkedit, script, dir / "slots", dir / "log"); status != 0) {
        std::fprintf(stderr, "zk_soak: the save loop after the kills ended with status %d\n", status);
        return 1;
    }
    for (const auto& entry : fs::directory_iterator(dir / "slots")) {
        const std::string name = entry.path().filename().string();
        if (name.size() != 9 || name.rfind("SAVE", 0) != 0) {
            std::fprintf(stderr, "zk_soak: %s left in the slot folder after the kills\n", name.c_str());
            return 1;
        }
    }
    long versions = 0;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(state, ec), end; !ec && it != end; it.increment(ec))
        versions += it->path().extension() == ".ZKN";
    std::printf("zk_soak: %ld kills within save loops of %.2f s in %.1f s; the files whole, %ld versions kept\n",
                kills, double(whole_us) / 1e6, now_s() - kill_start, versions);
    return 0;
}
