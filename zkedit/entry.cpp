#include "zkedit/entry.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <utility>

#include "storage/host_path.h"
#include "hosts/common/run_program.h"
#include "hosts/headless/headless.h"
#include "safety/history.h"
#include "safety/in_use.h"
#include "safety/lock.h"
#include "cli/glossary.h"
#include "cli/options.h"
#include "display/display.h"
#include "cli/place.h"
#include "text/quote.h"
#include "hosts/headless/script.h"
#include "cli/whole_input.h"
#include "cli/std_streams.h"
#include "verbs/verbs.h"
#include "zkedit/window_loader.h"
#include "pc98/font/font_rom.h"
#include "pc98/machine.h"
#include "save/save.h"

namespace host {

namespace {

// Opens a place found and locked (an image is mounted only under the lock); the status
// is returned (0 when it opened, else the error is in `place`), its note said on stderr.
int open_locked(PlaceResult& place, const std::string& name) {
    place = open_place(std::move(place.place));
    if (!place.error.empty()) return place.status;
    if (!place.place.note.empty()) std::fprintf(stderr, "%s: %s\n", name.c_str(), place.place.note.c_str());
    return 0;
}

// The place a path dropped on the window names, locked and opened into `place` and
// `lock`; else why not, with `place` and `lock` as they were. The place held now stays
// locked until the new one is: when both are one file, its lock is kept.
std::string open_dropped(const std::string& path, PlaceResult& place, PlaceLock& lock, const std::string& name) {
    PlaceResult next = find_place(path, ImageOptions{});
    if (!next.error.empty()) return next.error;
    std::error_code ec;
    const bool same = std::filesystem::equivalent(pc98::fs_path(next.place.locked), pc98::fs_path(place.place.locked), ec);
    PlaceLock next_lock;
    if (!same && lock_or_report(next.place.locked, name, next_lock) != 0) return "it is in use by another zkedit";
    if (open_locked(next, name) != 0) return next.error;
    place = std::move(next);
    if (!same) lock = std::move(next_lock);
    return "";
}

}  // namespace

int main(int argc, char** argv, int (*program)(), void (*reset)()) {
    // Before any file is opened: one opened later could take a closed standard stream's place.
    hold_standard_streams();
    const bool stdin_open = standard_input_open();
    // The name the binary was started as, shown in messages and the window's title.
    const std::string name = text::printable(argc > 0 ? pc98::utf8_path(pc98::fs_path(argv[0]).filename()) : "zkedit");
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    // What a verb or --help prints is its result: output that did not all go out is a failure.
    if (!args.empty())
        if (const Verb* verb = find_verb(args[0])) {
            hold_output();
            return output_checked(run_verb(*verb, std::vector<std::string>(args.begin() + 1, args.end()), name),
                                  name + " " + verb->name);
        }
    ParseResult parsed = parse_options(args);
    // A first word that names nothing was most likely meant as a verb.
    auto meant_as_verb = [&](bool beside_place) {
        std::error_code ec;
        const std::string& word = args[0];
        if (word.empty() || word[0] == '-' || word.find_first_of("/:.") != std::string::npos ||
            std::filesystem::symlink_status(pc98::fs_path(word), ec).type() != std::filesystem::file_type::not_found)
            return std::string();
        return not_a_verb(word, beside_place);
    };
    if (!parsed.error.empty() && parsed.error.rfind("more than one folder given: " + text::quote(args[0]), 0) == 0)
        if (const std::string why = meant_as_verb(true); !why.empty()) parsed.error = why;
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "%s: %s; see %s --help\n", name.c_str(), parsed.error.c_str(), name.c_str());
        return EXIT_USAGE;
    }
    const Options& o = parsed.options;
    if (o.help || o.version) hold_output();
    if (o.help) {
        std::fputs(usage_text(name, verbs_usage(name)).c_str(), stdout);
        return output_checked(0, name);
    }
    if (o.version) {
        std::fputs(version_text(name).c_str(), stdout);
        return output_checked(0, name);
    }

    PlaceResult place = find_place(o.directory, o.image);
    if (!place.error.empty()) {
        std::string why = place.error;
        if (o.directory && *o.directory == args[0])
            if (const std::string verb = meant_as_verb(false); !verb.empty()) why = verb + "; " + why;
        std::fprintf(stderr, "%s: %s\n", name.c_str(), why.c_str());
        return place.status;
    }
    // One zkedit at a time on a folder or image, or a second one's saves would undo the
    // first's; an image is mounted only under the lock, so that nothing read before is used.
    PlaceLock lock;
    if (lock_or_report(place.place.locked, name, lock) != 0) return EXIT_HOST_FAILURE;
    if (const int status = open_locked(place, name); status != 0) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), place.error.c_str());
        return status;
    }
    std::error_code ec;
    if (!o.shot_dir.empty() && !std::filesystem::is_directory(pc98::fs_path(o.shot_dir), ec)) {
        std::fprintf(stderr, "%s: %s (--shot-dir) %s\n", name.c_str(), text::quote(o.shot_dir).c_str(),
                     std::filesystem::exists(pc98::fs_path(o.shot_dir), ec) ? "is not a folder" : "does not exist");
        return EXIT_USAGE;
    }

    Script script;
    bool headless = !o.script.empty();
    if (headless) {
        std::string text;
        if (std::string why = read_whole_input(o.script, SCRIPT_MAX_BYTES, stdin_open, text); !why.empty()) {
            std::fprintf(stderr, "%s: cannot read the script %s: %s\n", name.c_str(),
                         text::quote(o.script).c_str(), why.c_str());
            return EXIT_USAGE;
        }
        if (std::string why; !parse_script(text, script, why)) {
            std::fprintf(stderr, "%s: %s: %s\n", name.c_str(), text::printable(o.script).c_str(), why.c_str());
            return EXIT_USAGE;
        }
    }


    pc98::MachineConfig base;
    base.mouse_installed = !o.no_mouse;
    base.ems_pages = o.ems_pages;
    base.conv_kb = o.conv_kb;
    if (const char* path = std::getenv("PATH")) base.path_variable = path;
    base.real_time_clock = !headless;

    // The screens' own words in English, from the glossary: set for the whole run (a
    // program started again on a dropped place keeps them).
    if (o.english) {
        std::vector<ScreenWords> words;
        for (const DrawnWord& w : glossary_drawn_words()) {
            words.push_back({w.shown, w.drawn});
            base.console_words.emplace_back(w.shown, w.english);
        }
        set_screen_words(std::move(words));
    }

    int status = 0;
    try {
        base.fonts = pc98::FontRom::load();
        std::unique_ptr<WindowPort> w;
        std::string drop_failed;   // why the place last dropped on the window did not open
        // The window runs the program again on each place dropped on it (see WindowPort).
        for (;;) {
            pc98::MachineConfig config = base;
            configure_machine(place.place, config);
            const std::string directory = place.place.folder;
            pc98::Machine machine(config);
            keep_history(machine.files, name);
            // An emulator running on the image would lose or be corrupted by the editor's
            // saves: said now, and each save into it is refused (unless --force).
            std::string notice;
            if (const std::optional<InUse> u = place_in_use(*machine.files.current)) {
                std::fprintf(stderr, "%s: %s; %s\n", name.c_str(), in_use_text(*u).c_str(),
                             o.force ? "--force: saves write into it all the same"
                                     : "saves into it are refused until it is closed there (or start with --force)");
                notice = in_use_notice(*u) + (o.force ? "" : ": saves into it are refused");
            }
            refuse_writes_in_use(machine.files, name, o.force, !notice.empty());
            if (headless) {
                HeadlessHost h(std::move(script), directory);
                status = run_program(machine, h, program);
                break;
            }
            if (!w)
                w = open_window(WindowOptions{o.scale, o.fullscreen, name, directory, place.place.title, o.shot_dir,
                                              o.fit, o.tube, reset != nullptr});
            else
                w->attach(directory, place.place.title, std::exchange(drop_failed, {}));
            // Started on a place with no slot files (from a menu, in the home folder), the
            // user sees ten missing slots: the title says so, and how to open another.
            if (slot_files_here() == 0)
                notice += std::string(notice.empty() ? "" : " \xE2\x80\x94 ") +
                          "no slot files (SAVE0.ZKN ... SAVE9.ZKN) here; drop a folder, a disk image or a slot file "
                          "on the window to open it";
            if (!notice.empty()) w->notice(notice);
            status = run_program(machine, *w, program);
            const std::string dropped = w->take_drop();
            if (dropped.empty() || !reset) break;
            std::fflush(stdout);
            drop_failed = open_dropped(dropped, place, lock, name);
            if (drop_failed.empty()) {
                std::fprintf(stderr, "%s: opening %s, dropped on the window\n", name.c_str(),
                             text::printable(dropped).c_str());
            } else {
                std::fprintf(stderr, "%s: %s, dropped on the window, cannot be opened: %s\n", name.c_str(),
                             text::printable(dropped).c_str(), drop_failed.c_str());
                drop_failed = text::printable(dropped) + " cannot be opened: " + drop_failed;
            }
            // The program starts again from its load, on the new machine made next.
            reset();
        }
    } catch (const pc98::FontError& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s: %s\n", name.c_str(), e.what());
        return EXIT_HOST_FAILURE;
    } catch (const WindowError& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s: %s\n", name.c_str(), e.what());
        return EXIT_HOST_FAILURE;
    }
    std::fflush(stdout);
    return status & 0xFF;
}

}  // namespace host
