#include "verbs/slot_source.h"

#include <cstring>
#include <vector>

#include "safety/history.h"
#include "verbs/history_verbs.h"
#include "cli/exit_status.h"
#include "text/quote.h"
#include "verbs/slot_verbs.h"
#include "verbs/verbs.h"
#include "pc98/machine.h"

namespace host {

std::optional<SlotSource> parse_slot_source(const std::string& text) {
    SlotSource s;
    s.text = text;
    std::string base = text;
    // SOURCE@VERSION; an '@' that no stamp follows is part of a name (~/me@host/SAVE1.ZKN).
    if (const size_t at = text.rfind('@'); at != std::string::npos && at > 0 && is_stamp_beginning(text.substr(at + 1))) {
        s.version = text.substr(at + 1);
        base = text.substr(0, at);
    }
    if ((s.slot = parse_slot(base)) >= 0) return s;
    // A slot file of another place: the name after the last separator.
    const size_t image = base.find("::");
    const size_t cut = base.find_last_of(image == std::string::npos ? "/" : "/\\");
    const size_t name_at = cut == std::string::npos || (image != std::string::npos && cut < image + 2)
                               ? (image == std::string::npos ? std::string::npos : image + 2)
                               : cut + 1;
    if (name_at == std::string::npos || (s.slot = parse_slot(base.substr(name_at))) < 0) return std::nullopt;
    if (image == std::string::npos) {
        s.place = base;   // a path to a slot file names its folder and its slot
    } else {
        // IMAGE::SAVE1.ZKN is a slot of the image's own folder; IMAGE::/SAVE1.ZKN of its root.
        std::string folder = base.substr(image + 2, name_at - (image + 2));
        if (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
        s.place = base.substr(0, image) + (folder.empty() ? "" : "::" + folder);
    }
    return s;
}

namespace {

SaveImage read_here(const SlotSource& source, const Place& place) {
    const SlotTarget target{place, source.slot};
    const std::string file = slot_name(source.slot);
    if (source.version.empty()) return read_slot_image(target);
    const std::vector<Version> versions =
        versions_named(history_folder(), pc98::machine().files.current->origin(""), source.slot, source.version);
    const Version& v = named_version(versions, source.version, file);
    const std::vector<uint8_t> bytes = version_bytes(v);
    if (bytes.size() < SAVE_IMAGE_SIZE)
        fail(EXIT_HOST_FAILURE, "the version " + v.stamp + " of " + file + " is too short to be a save (" +
                                    std::to_string(bytes.size()) + " of " + std::to_string(SAVE_IMAGE_SIZE) +
                                    " bytes)");
    SaveImage image;
    std::memcpy(&image, bytes.data(), sizeof image);
    return image;
}

}  // namespace

SaveImage read_slot_source(const VerbRun& run, const SlotSource& source, const std::optional<std::string>& verb_place) {
    if (run.machine && !source.place) return read_here(source, run.place);
    const Place place = resolve_verb_place(run, source.place ? source.place : verb_place);
    pc98::Machine machine(verb_machine_config(place));
    return read_here(source, place);
}

}  // namespace host
