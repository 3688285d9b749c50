/*
 * Turns what the user typed into a place or a slot number. resolve_place tries a folder first,
 * then a slot file name through parse_slot, and reports the rest as usage errors;
 * configure_machine passes the resulting folder on to the machine.
 */
#include "host/place.h"

#include <filesystem>
#include <system_error>

#include "host/host.h"

namespace host {

namespace fs = std::filesystem;

namespace {

PlaceResult usage_error(std::string why) {
    PlaceResult r;
    r.error = std::move(why);
    r.status = EXIT_USAGE;
    return r;
}

}  // namespace

// Takes a single digit or the nine-character file name: 7 and SaVe7.zKn both give 7, while 10
// gives -1.
int parse_slot(const std::string& text) {
    if (text.size() == 1 && text[0] >= '0' && text[0] <= '9') return text[0] - '0';
    // SAVEn.ZKN in any case.
    static const char pattern[] = "save?.zkn";
    // sizeof counts the closing NUL, hence the 1 taken off. Equal lengths also keep the index
    // below within the pattern.
    if (text.size() != sizeof pattern - 1) return -1;
    int slot = -1;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (pattern[i] == '?') {
            if (c < '0' || c > '9') return -1;
            slot = c - '0';
        } else if ((c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c) != pattern[i]) {
            return -1;
        }
    }
    return slot;
}

PlaceResult resolve_place(const std::optional<std::string>& argument) {
    std::error_code ec;
    if (!argument) {
        PlaceResult r;
        r.place.folder = fs::current_path(ec).string();
        r.place.shown = ".";
        if (ec) return usage_error("the working directory cannot be found: " + ec.message());
        return r;
    }
    const std::string& text = *argument;
    if (text.empty()) return usage_error("an empty name is no folder (. is the working directory)");
    PlaceResult r;
    r.place.shown = text;
    // Asked before the name is parsed, so a folder that is itself called SAVE3.ZKN is taken as a
    // folder and names no slot.
    if (fs::is_directory(text, ec)) {
        r.place.folder = text;
        return r;
    }
    // A slot file stands for its folder, whether or not the file is there yet.
    const fs::path path(text);
    if (const int slot = parse_slot(path.filename().string()); slot >= 0) {
        // A bare save3.zkn has no parent path, so its folder is the working directory.
        const fs::path parent = path.has_parent_path() ? path.parent_path() : fs::path(".");
        if (fs::is_directory(parent, ec)) {
            r.place.folder = parent.string();
            r.place.slot = slot;
            return r;
        }
        return usage_error("'" + text + "': no folder '" + parent.string() + "'");
    }
    // Both outcomes are errors; the test only picks the message that fits.
    if (fs::exists(text, ec))
        return usage_error("'" + text + "' is neither a folder nor a slot file (SAVE0.ZKN ... SAVE9.ZKN)");
    return usage_error("'" + text + "' is not a folder");
}

void configure_machine(const Place& place, pc98::MachineConfig& config) {
    config.current_directory = place.folder;
}

}  // namespace host
