#include "cli/place.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "storage/host_path.h"
#include "cli/exit_status.h"
#include "storage/image/formats.h"
#include "storage/image/image_volume.h"
#include "text/decimal.h"
#include "text/sjis.h"
#include "text/quote.h"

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

bool is_image_option(const std::string& name) { return name == "--partition" || name == "--disk"; }

std::string take_image_option(const std::string& name, const std::string& value, ImageOptions& options) {
    uint32_t& target = name == "--partition" ? options.partition : options.disk;
    const uint32_t most = name == "--partition" ? 16 : 255;
    const std::optional<long> n = text::parse_decimal(value, 1, most);
    if (!n)
        return "bad value " + text::quote(value) + " for " + name + " (a whole number from 1 to " +
               std::to_string(most) + ")";
    target = static_cast<uint32_t>(*n);
    return "";
}

namespace {

// An image file, or a folder inside one, as a place not yet opened.
PlaceResult image_place(const std::string& text, const std::string& image, const std::optional<std::string>& folder,
                        const ImageOptions& options) {
    PlaceResult r;
    std::error_code ec;
    // The place as reached (a link's own folder and name); the volume's origin has the
    // resolved path, which names the image's history.
    const fs::path absolute = fs::absolute(pc98::fs_path(image), ec).lexically_normal();
    r.place.shown = text;
    r.place.folder = pc98::utf8_path(absolute.parent_path());
    r.place.locked = image;
    r.place.title = image;
    r.place.image = ImageRequest{image, folder, options};
    return r;
}

// The place before its lock and title are filled in.
PlaceResult resolve_any_place(const std::optional<std::string>& argument, const ImageOptions& image) {
    std::error_code ec;
    if (argument) {
        // IMAGE::FOLDER, or a file that is no slot file: a disk image.
        const std::string& text = *argument;
        if (const size_t sep = text.find("::"); sep != std::string::npos && sep > 0) {
            const std::string file = text.substr(0, sep);
            if (!fs::is_regular_file(pc98::fs_path(file), ec))
                return usage_error(text::quote(file) + " is no disk image file");
            return image_place(text, file, text.substr(sep + 2), image);
        }
        if (fs::is_regular_file(pc98::fs_path(text), ec) && parse_slot(pc98::utf8_path(pc98::fs_path(text).filename())) < 0)
            return image_place(text, text, std::nullopt, image);
    }
    if (image.partition != 0 || image.disk != 0)
        return usage_error("--partition and --disk choose inside a disk image, and PLACE is none");
    if (!argument) {
        PlaceResult r;
        r.place.folder = pc98::utf8_path(fs::current_path(ec));
        r.place.shown = ".";
        if (ec) return usage_error("the working directory cannot be found: " + ec.message());
        return r;
    }
    const std::string& text = *argument;
    if (text.empty()) return usage_error("an empty name is no folder (. is the working directory)");
    PlaceResult r;
    r.place.shown = text;
    if (fs::is_directory(pc98::fs_path(text), ec)) {
        r.place.folder = text;
        return r;
    }
    // A slot file stands for its folder, whether or not the file is there yet.
    const fs::path path = pc98::fs_path(text);
    if (const int slot = parse_slot(pc98::utf8_path(path.filename())); slot >= 0) {
        const fs::path parent = path.has_parent_path() ? path.parent_path() : fs::path(".");
        if (fs::is_directory(parent, ec)) {
            r.place.folder = pc98::utf8_path(parent);
            r.place.slot = slot;
            return r;
        }
        return usage_error(text::quote(text) + ": no folder " + text::quote(pc98::utf8_path(parent)));
    }
    if (fs::exists(pc98::fs_path(text), ec))
        return usage_error(text::quote(text) + " is neither a folder nor a slot file (SAVE0.ZKN ... SAVE9.ZKN)");
    // Nothing there, or what is there cannot be looked at: say which.
    if (ec && ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory)
        return usage_error(text::quote(text) + " cannot be looked at: " + ec.message());
    if (fs::is_symlink(fs::symlink_status(pc98::fs_path(text), ec)))
        return usage_error(text::quote(text) + " is a symbolic link to nothing");
    return usage_error(text::quote(text) + " does not exist");
}

}  // namespace

PlaceResult find_place(const std::optional<std::string>& argument, const ImageOptions& image) {
    // No PLACE given: ZKEDIT_PLACE when it is set (./run.sh hands its sample copy over so).
    const char* from_environment = std::getenv("ZKEDIT_PLACE");
    PlaceResult r = resolve_any_place(argument || !from_environment || !*from_environment
                                          ? argument
                                          : std::optional<std::string>(from_environment),
                                      image);
    if (r.error.empty() && r.place.locked.empty()) {
        r.place.locked = r.place.folder;
        r.place.title = r.place.folder;
    }
    return r;
}

PlaceResult open_place(Place place) {
    PlaceResult r;
    if (!place.image || place.volume) {
        r.place = std::move(place);
        return r;
    }
    const ImageRequest& request = *place.image;
    pc98::disk::ImageChoice choice;
    choice.disk = request.options.disk == 0 ? 1 : request.options.disk;
    choice.partition = request.options.partition;
    choice.folder = request.folder;
    pc98::disk::ImageOpening opened = pc98::disk::open_image_volume(
        request.file, choice, [](const std::string& name) { return parse_slot(name) >= 0; });
    if (!opened.volume) {
        // A file given alone may have been meant as anything.
        r = usage_error(!request.folder && opened.error == pc98::disk::unknown_format_error()
                            ? text::quote(request.file) +
                                  " is neither a folder nor a slot file (SAVE0.ZKN ... SAVE9.ZKN), and " + opened.error
                        : opened.error.find(pc98::disk::NOT_READ) != std::string::npos
                            ? text::quote(request.file) + " " + opened.error
                            : text::quote(request.file) + ": " + opened.error);
        if (!opened.usage) r.status = EXIT_HOST_FAILURE;
        r.slot_folders = std::move(opened.slot_folders);
        return r;
    }
    // The image's path as the host names it (as reached, a link's own name), its folder
    // in UTF-8.
    std::error_code ec;
    place.title = pc98::utf8_path(fs::absolute(pc98::fs_path(request.file), ec).lexically_normal()) + "::" +
                  text::sjis_to_utf8(opened.volume->folder());
    place.volume = std::move(opened.volume);
    place.folder_chosen = opened.folder_chosen;
    place.slot_files = !opened.slot_folders.empty();
    place.note = std::move(opened.note);
    r.place = std::move(place);
    r.slot_folders = std::move(opened.slot_folders);
    return r;
}

PlaceResult resolve_place(const std::optional<std::string>& argument, const ImageOptions& image) {
    PlaceResult r = find_place(argument, image);
    return r.error.empty() ? open_place(std::move(r.place)) : r;
}

void configure_machine(const Place& place, pc98::MachineConfig& config) {
    config.current_directory = place.folder;
    config.volume = place.volume;
    // A backup is zkedit's own file: a link planted in its name is replaced, never followed.
    config.own_file = is_backup_name;
}

}  // namespace host
