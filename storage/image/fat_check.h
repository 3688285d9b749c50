// A look over a whole FAT volume before a change, for the damage a change could make
// worse. DOS, mtools and fsck.fat see a damaged file system each their own way; a change
// is safe on one only when it cannot reach a cluster that another file holds, and when
// what it writes to the FAT means the same in every copy:
//   - not_a_fat: the FAT does not begin with a media byte (F0h, F8h-FFh), so it may
//     not lie where the boot sector says;
//   - copies_differ: the FAT copies are not the same bytes (which one is right is not
//     known; writing the changed sectors into every copy would lose the other);
//   - used_marked_free: a chain or an entry reaches a cluster the FAT marks free (a new
//     cluster could be taken from under that file);
//   - shared: two chains meet, or one comes back on itself (writing one file writes the
//     other, and a disk checker's mending takes clusters from one of them);
//   - duplicate_name: the folder changed holds a name twice (which one another reader
//     takes is not known).
// A save writes two files of one folder (the backup, then the slot): the check depends
// only on the volume and the folder, so that both are refused before the first is
// written, or neither. Damage a change cannot reach is left as it is, for a disk checker
// to mend: chains longer than their file, chains leaving the volume, lost clusters, bad
// names, a media byte other than the boot sector's, the dirty flag. A folder that cannot be read is
// searched up to where it breaks, as every reader sees it.
#pragma once

#include <cstdint>

#include "storage/image/fat.h"

namespace pc98::disk {

enum class FatDamage : uint8_t {
    none,
    not_a_fat,
    copies_differ,
    used_marked_free,
    shared,
    duplicate_name,
    unreadable,   // the FAT cannot be read (the volume's fault says why)
};

// The damage that replacing or creating a file in folder `folder` could make worse;
// none when such a change is safe. Reads the whole FAT (every copy) and every folder of
// the volume.
FatDamage fat_damage_for_change(FatVolume& volume, uint32_t folder);

}  // namespace pc98::disk
