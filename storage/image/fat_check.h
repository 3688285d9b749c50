// A look over a whole FAT volume before a change, for the damage a change could make
// worse. DOS, mtools and fsck.fat see a damaged file system each their own way; a change
// is safe on one only when it cannot reach a cluster that another file holds, and when
// what it writes to the FAT means the same in every copy:
//   - copies_differ: the FAT copies are not the same bytes (which one is right is not
//     known; writing the changed sectors into every copy would lose the other);
//   - used_marked_free: a chain or an entry reaches a cluster the FAT marks free (a new
//     cluster could be taken from under that file);
//   - shared: the file changed shares a cluster with another chain, or its own chain
//     comes back on itself (writing it writes the other file);
//   - duplicate_name: the folder holds the file's name twice (which one another reader
//     takes is not known).
// Damage a change cannot reach is left as it is, for a disk checker to mend: chains that
// cross or loop elsewhere, chains longer than their file, lost clusters, bad names, wrong
// first FAT entries, the dirty flag. A folder that cannot be read is searched up to where
// it breaks, as every reader sees it.
#pragma once

#include <cstdint>

#include "storage/image/fat.h"

namespace pc98::disk {

enum class FatDamage : uint8_t {
    none,
    copies_differ,
    used_marked_free,
    shared,
    duplicate_name,
    unreadable,   // the FAT cannot be read (the volume's fault says why)
};

// The damage that replacing `file` (an entry of folder `folder`), or creating a new file
// when file is nullptr, could make worse; none when the change is safe. Reads the whole
// FAT (every copy) and every folder of the volume.
FatDamage fat_damage_for_change(FatVolume& volume, uint32_t folder, const FatEntry* file);

}  // namespace pc98::disk
