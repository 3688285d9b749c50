// The web page's program: the editor run on the in-memory folder the page fills with the
// user's slot files, or on a disk image the page was given (the same choice of partition
// and folder as the command line makes), started again whenever the page opens other
// files, until the page goes.
#include <emscripten.h>

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "app/app.h"
#include "cli/glossary.h"
#include "cli/place.h"
#include "display/display.h"
#include "hosts/common/run_program.h"
#include "hosts/web/web_host.h"
#include "pc98/font/font_rom.h"
#include "pc98/machine.h"
#include "text/quote.h"

namespace {

EM_JS(void, page_ended, (int status), { Module.zk.ended(status); });
// Whether the page's switch asks for the screens' words in English.
EM_JS(int, page_english, (), { return Module.zk.english() ? 1 : 0; });
EM_JS(void, page_failed, (const char* why), { Module.zk.failed(UTF8ToString(why)); });
// `folders`: the image's folders that hold slot files, one a line, when the user is to
// pick one of them.
EM_JS(void, page_cannot_open, (const char* why, const char* folders), {
    Module.zk.cannotOpen(UTF8ToString(why), UTF8ToString(folders).split('\n').filter(Boolean));
});
// An image opened: the folder the editor works in, and a line to show (or "").
EM_JS(void, page_opened_image, (const char* folder, const char* note), {
    Module.zk.openedImage(UTF8ToString(folder), UTF8ToString(note));
});

std::string lines(const std::vector<std::string>& texts) {
    std::string out;
    for (const std::string& t : texts) out += t + "\n";
    return out;
}

}  // namespace

int main() {
    host::listen_to_page("#screen", "#keys");
    for (bool first = true;; first = false) {
        int status = 0;
        try {
            host::PlaceResult where = host::resolve_place(host::page_place());
            // An image without slot files would open onto ten missing slots.
            if (where.error.empty() && where.place.volume && !where.place.slot_files && where.place.folder_chosen)
                where.error = text::quote(where.place.locked) + " holds no slot files (SAVE0.ZKN ... SAVE9.ZKN)" +
                              (where.place.note.empty() ? "" : "; " + where.place.note);
            if (!where.error.empty()) {
                page_cannot_open(where.error.c_str(), lines(where.slot_folders).c_str());
                host::wait_for_restart();
                continue;
            }
            if (where.place.volume) {
                const std::string& title = where.place.title;
                page_opened_image(title.substr(title.rfind("::") + 2).c_str(), where.place.note.c_str());
            }
            // A run that a restart cut short left the program's statics where it was.
            if (!first) program_reset();
            // The screens' words as the page's switch says, for this run (see --english).
            std::vector<ScreenWords> words;
            std::vector<std::pair<std::string, std::string>> console_words;
            if (page_english())
                for (const host::DrawnWord& w : host::glossary_drawn_words()) {
                    words.push_back({w.shown, w.drawn});
                    console_words.emplace_back(w.shown, w.english);
                }
            set_screen_words(std::move(words));
            pc98::MachineConfig config;
            host::configure_machine(where.place, config);
            config.real_time_clock = true;
            config.console_words = std::move(console_words);
            config.fonts = pc98::FontRom::load();
            pc98::Machine machine(config);
            host::WebHost web(where.place.folder);
            status = host::run_program(machine, web, zkedit_main);
        } catch (const host::RestartRequest&) {
            continue;
        } catch (const std::exception& e) {   // no font ROM, or the host failed
            page_failed(e.what());
            return 1;
        }
        std::fflush(stdout);
        page_ended(status);
        host::wait_for_restart();
    }
}
