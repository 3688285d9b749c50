// Fixture of the editor's tests: a fresh machine whose DOS current directory is a new
// temporary folder, with two more folders on PATH; a script of steps that the test host
// runs one at a time whenever the program waits, keeping the screen as it was at each
// wait; and helpers for slot files.
#pragma once

#include <stdlib.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/app.h"
#include "display/display.h"
#include "input/input.h"
#include "support/program_test.h"
#include "tools/samples.h"
#include "wm/wm.h"

namespace test {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using Planes = decltype(pc98::Vram::planes);

// A current directory and two PATH directories under a fresh temporary folder, removed
// with everything in it at the end.
struct TempFolders {
    TempFolders() {
        std::string pattern = (fs::temp_directory_path() / "zk_app_XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        root = pattern;
        cwd = root / "cwd";
        path1 = root / "path1";
        path2 = root / "path2";
        for (const fs::path* dir : {&cwd, &path1, &path2}) fs::create_directory(*dir);
    }
    ~TempFolders() {
        // Read-only files and folders made by a test must not stop the clean-up.
        std::error_code ignored;
        for (const auto& entry : fs::recursive_directory_iterator(root, ignored))
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(root, ignored);
    }
    pc98::MachineConfig folder_config() const {
        pc98::MachineConfig config = test_config();
        config.current_directory = cwd.string();
        config.path_variable = path1.string() + ":" + path2.string();
        return config;
    }

    fs::path root;
    fs::path cwd, path1, path2;
};

// Each step runs at one wait of the program; `waits` keeps the screen as it was then.
class AppTest : protected TempFolders, public ProgramTest, protected StepDriver {
protected:
    AppTest() : ProgramTest(folder_config()), StepDriver(host) {
        at_step = [this] { waits.push_back(machine.vram.planes); };
    }

    std::vector<Planes> waits;
    void key(pc98::HostKey k) {
        then([this, k] { machine.console.press(k); });
    }
    void type(const std::string& bytes) {
        then([this, bytes] {
            for (char b : bytes) machine.console.type_byte(static_cast<uint8_t>(b));
        });
    }
    // The pointer moved to a screen pixel, then a press and a release of a button there.
    // The move comes first, at a wait of its own, as a hand on the mouse does it: the
    // wait finds the zone under the pointer before it reads the buttons.
    void click(int x, int y, bool left = true) {
        then([this, x, y] { machine.mouse.move_to(x, y); });
        then([this, left] { machine.mouse.set_button(left, true); });
        then([this, left] { machine.mouse.set_button(left, false); });
    }
    // A press and release over text cell (col, row) of a window.
    void click_cell(const Window* w, int col, int row, bool left = true) {
        click(w->x + (col + 1) * w->cell_w + 3, w->y + w->title_h + row * w->cell_h + 4, left);
    }

    Planes screen() const { return machine.vram.planes; }

    // The screen at the wait of show_message(text), from the screen as it is now.
    Planes message_screen(const uint8_t* text) {
        const size_t first = waits.size();
        key(pc98::HostKey::esc);
        show_message(text);
        return waits.at(first);
    }

    // Slot files.
    static void write(const fs::path& path, const Bytes& bytes) {
        ASSERT_TRUE(samples::write_file(path, bytes)) << path;
    }
    static Bytes read(const fs::path& path) { return samples::read_file(path); }
    static Bytes image_bytes(const SaveImage& image) { return samples::bytes_of(image); }
    static void make_read_only(const fs::path& path) {
        fs::permissions(path, fs::perms::owner_write | fs::perms::group_write |
                                  fs::perms::others_write,
                        fs::perm_options::remove);
    }
    std::vector<std::string> cwd_files() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(cwd))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Console output since the last mark (the start-up writes its escape sequences).
    std::string console_text() const { return machine.console.stdout_log.substr(console_mark); }
    void mark_console() { console_mark = machine.console.stdout_log.size(); }
    size_t console_mark = 0;

    // Conventional memory for exactly `windows` more window records (their save-unders
    // go to EMS): the next window after them cannot be opened.
    void memory_for_windows(size_t windows) {
        const size_t record = (sizeof(Window) + pc98::PARAGRAPH - 1) / pc98::PARAGRAPH;
        machine.memory.free_bytes = windows * record * pc98::PARAGRAPH;
    }
};

// The fixture with the display started as the program entry starts it.
class EditorTest : public AppTest {
protected:
    void SetUp() override {
        start_display(4);
        mark_console();
    }
};

}  // namespace test
