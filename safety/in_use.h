// Saving into files that another program writes: before zkedit stores a slot file or its
// backup, it looks for other programs that have the host file the store writes into
// open for writing (writers.h): the slot file and its backup in a host folder (both, so
// that a save writes either both or nothing), or the whole disk image. A store into such
// a file is refused unless the user said --force; an emulator that has the image open
// would overwrite what zkedit wrote, or zkedit's FAT would cross the emulator's.
#pragma once

#include <optional>
#include <string>

#include "safety/writers.h"
#include "pc98/dos_files.h"

namespace host {

// A file another program has open for writing, and that program.
struct InUse {
    std::string path;    // the host file
    FileWriter writer;   // the first such program
};

// The first file that storing `name` in `folder` of `volume` writes into (for a slot
// file or its backup: either of the two) which another program has open for writing.
std::optional<InUse> in_use(const pc98::Volume& volume, const std::string& folder, const std::string& name);
// The same for every slot file and backup in the volume's root folder (the image file
// for a volume in an image): what the editor looks at when it starts.
std::optional<InUse> place_in_use(const pc98::Volume& volume);

// "'game.hdi' is open for writing in PROGRAM (pid 4242)", the outside text quoted.
std::string in_use_text(const InUse& in_use);
// "game.hdi is in use by PROGRAM (pid 4242)", for a window title: the file's name alone.
std::string in_use_notice(const InUse& in_use);

// Hooks `files` so that a store into a file another program writes is refused as a
// failed write (the program shows its own failure), with one line on stderr and the
// host's notice; a store once the place is free takes that notice (or, `said`, the one
// the host gave at start) away again. With `force`, nothing is refused.
void refuse_writes_in_use(pc98::DosFiles& files, const std::string& program, bool force, bool said = false);

}  // namespace host
