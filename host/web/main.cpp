// The web page's program: the editor run on the in-memory folder the page fills with the
// user's slot files, or on a disk image the page was given (the same choice of partition
// and folder as the command line makes), started again whenever the page opens other
// files, until the page goes.
#include <emscripten.h>

#include <cstdio>
#include <exception>

#include "app/app.h"
#include "host/place.h"
#include "host/web/web_host.h"
#include "platform/font_rom.h"
#include "platform/machine.h"

namespace {

EM_JS(void, page_ended, (int status), { Module.zk.ended(status); });
EM_JS(void, page_failed, (const char* why), { Module.zk.failed(UTF8ToString(why)); });
EM_JS(void, page_cannot_open, (const char* why), { Module.zk.cannotOpen(UTF8ToString(why)); });

}  // namespace

int main() {
    host::listen_to_page("#screen", "#keys");
    for (bool first = true;; first = false) {
        int status = 0;
        try {
            host::PlaceResult where = host::resolve_place(host::page_place());
            if (!where.error.empty()) {
                page_cannot_open(where.error.c_str());
                host::wait_for_restart();
                continue;
            }
            // A run that a restart cut short left the program's statics where it was.
            if (!first) program_reset();
            pc98::MachineConfig config;
            host::configure_machine(where.place, config);
            config.real_time_clock = true;
            config.fonts = pc98::FontRom::load();
            pc98::Machine machine(config);
            host::WebHost web(where.place.folder);
            machine.host = &web;
            try {
                status = zkedit_main();
            } catch (const pc98::ProgramExit& e) {
                status = e.status;
            }
            machine.host = nullptr;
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
