// The names of a slot's two files, told apart one way by everything that meets them: the
// command line's SLOT, the history, the check for other writers and the hosts' report of
// what the program did to its files. SAVE0.ZKN to SAVE9.ZKN are the slot files, SAVE0.old
// to SAVE9.old their backups. The game writes the names in upper case, the backup's
// extension in lower; DOS and Windows find a file by its name in any case, and so a name
// is read in any case here too (save3.zkn, SAVE3.OLD). A name only: one with a folder in
// it names no slot file here.
//
// The header alone is the layer zk_slot_file, so that the hosts, which never see the save
// record, see this.
#pragma once

#include <cstddef>
#include <string_view>

// Which slot's file a name is, and which of its two.
struct SlotFileName {
    int slot = -1;         // 0-9; -1 for a name that is neither file of any slot
    bool backup = false;   // SAVEn.old, not SAVEn.ZKN
};

inline SlotFileName slot_file_of(std::string_view name) {
    if (name.size() != 9) return {};
    char low[9];
    for (size_t i = 0; i < 9; ++i) low[i] = name[i] >= 'A' && name[i] <= 'Z' ? static_cast<char>(name[i] - 'A' + 'a') : name[i];
    const std::string_view n(low, 9);
    const std::string_view ext = n.substr(5);
    if (n.substr(0, 4) != "save" || n[4] < '0' || n[4] > '9' || (ext != ".zkn" && ext != ".old")) return {};
    return {n[4] - '0', ext == ".old"};
}
