#include "safety/in_use.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "save/slot_file.h"
#include "storage/host_path.h"
#include "text/quote.h"
#include "pc98/machine.h"

namespace host {

namespace {

// The host files that a save of `slot` in `folder` writes into, as they exist now.
void slot_files(const pc98::Volume& volume, const std::string& folder, int slot, std::vector<std::string>& files) {
    for (const char* ext : {".ZKN", ".old"}) {
        const std::string name = "SAVE" + std::to_string(slot) + ext;
        if (const auto entry = volume.find(folder, name, false)) files.push_back(volume.host_file(folder, entry->name));
    }
}

std::optional<InUse> first_in_use(std::vector<std::string> files) {
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());
    const std::vector<std::vector<FileWriter>> writers = writers_of(files);
    for (size_t i = 0; i < files.size(); ++i)
        if (!writers[i].empty()) return InUse{files[i], writers[i].front()};
    return std::nullopt;
}

// "PROGRAM (pid 4242)", or "another program" for one the system does not name.
std::string writer_text(const FileWriter& w) {
    if (w.pid == 0) return "another program";
    return text::printable(w.program) + " (pid " + std::to_string(w.pid) + ")";
}

// The last name of a host path ('\\' separates names too on Windows).
std::string leaf(const std::string& path) { return pc98::utf8_path(pc98::fs_path(path).filename()); }

}  // namespace

std::optional<InUse> in_use(const pc98::Volume& volume, const std::string& folder, const std::string& name) {
    std::vector<std::string> files{volume.host_file(folder, name)};
    if (const int slot = slot_file_of(name).slot; slot >= 0) slot_files(volume, folder, slot, files);
    return first_in_use(std::move(files));
}

std::optional<InUse> place_in_use(const pc98::Volume& volume) {
    // The root itself: the image file, or a host folder (which no one has open for writing).
    std::vector<std::string> files{volume.host_file("", "")};
    // Every slot file and backup of the folder from one listing (names that differ only
    // in case all count).
    std::vector<pc98::VolumeEntry> entries;
    if (volume.list("", entries))
        for (const pc98::VolumeEntry& e : entries)
            if (!e.folder && slot_file_of(e.name).slot >= 0) files.push_back(volume.host_file("", e.name));
    return first_in_use(std::move(files));
}

std::string in_use_text(const InUse& u) {
    // "./SAVE1.ZKN" of the working directory shown as "SAVE1.ZKN" (on Windows with '\\'
    // between the names, as the normal form has them there).
    return text::quote(pc98::utf8_path(pc98::fs_path(u.path).lexically_normal())) + " is open for writing in " +
           writer_text(u.writer);
}

std::string in_use_notice(const InUse& u) {
    return text::printable(leaf(u.path)) + " is in use by " + writer_text(u.writer);
}


void refuse_writes_in_use(pc98::DosFiles& files, const std::string& program, bool force, bool said) {
    if (force) {
        files.may_store = nullptr;
        return;
    }
    files.may_store = [program, said](const pc98::Volume& volume, const std::string& folder,
                                      const std::string& name) mutable {
        const std::optional<InUse> u = in_use(volume, folder, name);
        pc98::Machine& m = pc98::machine();
        if (!u) {
            // What the host said of the place in use holds no longer once it is free.
            if (said && m.host && !place_in_use(volume)) {
                m.host->notice("");
                said = false;
            }
            return true;
        }
        said = true;
        std::fprintf(stderr, "%s: %s not written: %s; close it there first, or use --force\n", program.c_str(),
                     text::printable(name).c_str(), in_use_text(*u).c_str());
        if (m.host) m.host->notice(text::printable(name) + " not written: " + in_use_notice(*u));
        return false;
    };
}

}  // namespace host
