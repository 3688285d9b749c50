// Where the slot files are (PLACE) and which slot a command means (SLOT), as the editor's
// command line and the command-line verbs take them.
//
// A PLACE is a folder (the working directory when none is given), a slot file such as
// saves/save3.zkn, which stands for its folder and names that slot, a disk image (a file
// that is no slot file; its format is found from its contents), or IMAGE::FOLDER, a DOS
// folder inside an image (\GAMES\ZK or /games/zk, any case). find_place is the one
// point where an argument becomes a place, open_place mounts an image's file system
// (a writer does so only once it holds the place's lock, so that nothing it reads of the
// image is older than the lock), and configure_machine is where a place becomes the DOS
// current directory of the machine that works on it. --partition N and
// --disk N choose inside an image and are a usage error with a folder.
// A SLOT is a digit 0-9 or a slot file name (SAVE3.ZKN) in any case.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pc98/machine.h"
#include "save/save.h"   // the slot names

namespace host {

// --partition N (1 the first entry of the table) and --disk N (1 the first disk of a D88
// file); 0 when not given.
struct ImageOptions {
    uint32_t partition = 0;
    uint32_t disk = 0;
};

// An image place before its file system is mounted.
struct ImageRequest {
    std::string file;                     // the image file as given
    std::optional<std::string> folder;    // IMAGE::FOLDER
    ImageOptions options;
};

struct Place {
    std::string folder;   // the host folder that holds the slot files (or the image)
    int slot = -1;        // the slot a slot-file PLACE named; -1 when it named none
    std::string shown;    // the place as the user wrote it, for messages
    std::string locked;   // what the place lock is on: the folder, or the image file
    std::string title;    // what a window names: the folder, or IMAGE::\FOLDER (UTF-8)
    std::shared_ptr<pc98::Volume> volume;   // an image's folder once opened; none for a host folder
    std::optional<ImageRequest> image;      // an image place: what open_place mounts
    bool folder_chosen = false;   // an image whose folder zkedit chose itself
    bool slot_files = false;      // an image: slot files were found in it
    std::string note;             // one line to show the user (a search that stopped early)
};

// Takes --partition or --disk with its value into `options`: "" when good, else the
// one-line error. False from is_image_option for any other option.
bool is_image_option(const std::string& name);
std::string take_image_option(const std::string& name, const std::string& value, ImageOptions& options);

struct PlaceResult {
    Place place;
    std::string error;   // one line saying why the argument is no place; empty when good
    int status = 0;      // the exit status that goes with the error
    // An image's folders that hold slot files (UTF-8 DOS paths), also when the error is
    // that there are several to choose from.
    std::vector<std::string> slot_folders;
};

// The place an argument names, an image not yet opened; no argument: the working
// directory. An empty argument, a name that does not exist, or a file that is not a slot
// file is a usage error.
PlaceResult find_place(const std::optional<std::string>& argument, const ImageOptions& image = {});
// Mounts the image of a place that find_place gave (nothing to do for a folder, or an
// image already open): the place's volume and title are filled in. A disk image that
// cannot be opened is status 1 with one line naming what is wrong; a bad choice in it
// (no such partition or folder) a usage error.
PlaceResult open_place(Place place);
// find_place, then open_place: for the readers, which take no lock.
PlaceResult resolve_place(const std::optional<std::string>& argument, const ImageOptions& image = {});

// The machine's file services work on `place`, the backups as zkedit's own files.
void configure_machine(const Place& place, pc98::MachineConfig& config);

}  // namespace host
