#include "zkedit/entry.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <exception>
#include <filesystem>

#include "hosts/common/run_program.h"
#include "hosts/headless/headless.h"
#include "safety/history.h"
#include "safety/in_use.h"
#include "safety/lock.h"
#include "cli/options.h"
#include "cli/place.h"
#include "text/quote.h"
#include "hosts/headless/script.h"
#include "cli/whole_input.h"
#include "cli/std_streams.h"
#include "verbs/verbs.h"
#include "zkedit/window_loader.h"
#include "pc98/font/font_rom.h"
#include "pc98/machine.h"

namespace host {

int main(int argc, char** argv, int (*program)()) {
    // Before any file is opened: one opened later could take a closed standard stream's place.
    hold_standard_streams();
    const bool stdin_open = standard_input_open();
    // The name the binary was started as, shown in messages and the window's title.
    const std::string name = printable(argc > 0 ? std::filesystem::path(argv[0]).filename().string() : "zkedit");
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
            std::filesystem::symlink_status(word, ec).type() != std::filesystem::file_type::not_found)
            return std::string();
        return not_a_verb(word, beside_place);
    };
    if (!parsed.error.empty() && parsed.error.rfind("more than one folder given: " + quote(args[0]), 0) == 0)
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
    place = open_place(std::move(place.place));
    if (!place.error.empty()) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), place.error.c_str());
        return place.status;
    }
    if (!place.place.note.empty()) std::fprintf(stderr, "%s: %s\n", name.c_str(), place.place.note.c_str());
    const std::string directory = place.place.folder;
    std::error_code ec;
    if (!o.shot_dir.empty() && !std::filesystem::is_directory(o.shot_dir, ec)) {
        std::fprintf(stderr, "%s: %s (--shot-dir) %s\n", name.c_str(), quote(o.shot_dir).c_str(),
                     std::filesystem::exists(o.shot_dir, ec) ? "is not a folder" : "does not exist");
        return EXIT_USAGE;
    }

    Script script;
    bool headless = !o.script.empty();
    if (headless) {
        std::string text;
        if (std::string why = read_whole_input(o.script, SCRIPT_MAX_BYTES, stdin_open, text); !why.empty()) {
            std::fprintf(stderr, "%s: cannot read the script %s: %s\n", name.c_str(),
                         quote(o.script).c_str(), why.c_str());
            return EXIT_USAGE;
        }
        ScriptResult r = parse_script(text);
        if (!r.error.empty()) {
            std::fprintf(stderr, "%s: %s: %s\n", name.c_str(), printable(o.script).c_str(), r.error.c_str());
            return EXIT_USAGE;
        }
        script = std::move(r.script);
    }


    pc98::MachineConfig config;
    config.mouse_installed = !o.no_mouse;
    config.ems_pages = o.ems_pages;
    config.conv_kb = o.conv_kb;
    configure_machine(place.place, config);
    if (const char* path = std::getenv("PATH")) config.path_variable = path;
    config.real_time_clock = !headless;

    int status = 0;
    try {
        config.fonts = pc98::FontRom::load();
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
        } else {
            std::unique_ptr<pc98::HostPort> w =
                open_window(WindowOptions{o.scale, o.fullscreen, name, directory, place.place.title, o.shot_dir,
                                          o.fit, o.tube});
            if (!notice.empty()) w->notice(notice);
            status = run_program(machine, *w, program);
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
