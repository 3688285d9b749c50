#include "pc98/dos_files.h"

#include <algorithm>
#include <filesystem>

#include "storage/host_path.h"
#include "pc98/machine.h"

namespace pc98 {

namespace fs = std::filesystem;

namespace {

constexpr int16_t FIRST_HANDLE = 5;   // 0-4 are the standard devices
constexpr int16_t LAST_HANDLE = 254;

struct Located {
    Volume* volume = nullptr;   // null: a folder of the name is missing
    std::string folder, leaf;
};

// A DOS name relative to the current directory has its folders matched without regard
// to case too; an absolute name (a PATH entry) names host folders as they are.
Located locate(Volume& current, Volume& host_root, const std::string& name) {
    std::string n = name;
    std::replace(n.begin(), n.end(), '\\', '/');
    const size_t slash = n.rfind('/');
    if (slash == std::string::npos) return {&current, "", n};
    const std::string leaf = n.substr(slash + 1);
    if (n[0] == '/') return {&host_root, n.substr(1, slash == 0 ? 0 : slash - 1), leaf};
    std::vector<std::string> folders;
    auto joined = [&folders] {
        std::string folder;
        for (const std::string& f : folders) folder += (folder.empty() ? "" : "/") + f;
        return folder;
    };
    size_t start = 0;
    while (start < slash) {
        const size_t end = n.find('/', start);
        const std::string part = n.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (folders.empty()) return {};
            folders.pop_back();
            continue;
        }
        const auto found = current.find(joined(), part, true);
        if (!found) return {};
        folders.push_back(found->name);
    }
    return {&current, joined(), leaf};
}

}  // namespace

void DosFiles::set_path(const std::string& variable) {
    path.clear();
    size_t start = 0;
    while (start <= variable.size()) {
        const size_t end = std::min(variable.find(PATH_LIST_SEPARATOR, start), variable.size());
        const std::string entry = variable.substr(start, end - start);
        if (!entry.empty()) {
            std::error_code ec;
            const fs::path absolute = fs::absolute(fs_path(entry), ec);
            path.push_back(ec ? entry : utf8_path(absolute));
        }
        start = end + 1;
    }
}

bool DosFiles::exists(const std::string& name) {
    const Located at = locate(*current, host_root_, name);
    const bool found = at.volume != nullptr && at.volume->find(at.folder, at.leaf, false).has_value();
    last_error = found                                                   ? VolumeError::none
                 : at.volume && at.volume->fault() != VolumeError::none ? at.volume->fault()
                                                                        : VolumeError::not_found;
    return found;
}

int16_t DosFiles::open(const std::string& name, int mode, bool create, bool truncate) {
    if (mode < 0 || mode > 2) return -1;
    int16_t handle = FIRST_HANDLE;
    while (handle <= LAST_HANDLE && open_files.count(handle)) ++handle;
    if (handle > LAST_HANDLE) return -1;

    last_error = VolumeError::not_found;
    const Located at = locate(*current, host_root_, name);
    auto refused = [&](VolumeError why) {
        last_error = why == VolumeError::none ? VolumeError::not_found : why;
        if (watch) watch(FileEvent{FileEvent::not_opened, -1, nullptr, name, create});
        return int16_t{-1};
    };
    if (at.volume == nullptr || at.leaf.empty()) return refused(VolumeError::not_found);
    OpenFile f;
    f.volume = at.volume;
    f.folder = at.folder;
    f.readable = mode != 1;
    f.writable = mode != 0;
    if (own_file && own_file(at.leaf)) {
        if (const auto link = at.volume->find_link(at.folder, at.leaf)) {
            if (!create) return refused(VolumeError::not_found);
            if (!at.volume->takes_new_files(at.folder)) return refused(at.volume->fault());
            f.name = *link;
            f.unstored = true;
            f.over_link = true;
            const OpenFile& opened = open_files.emplace(handle, std::move(f)).first->second;
            last_error = VolumeError::none;
            if (watch) watch(FileEvent{FileEvent::opened, handle, &opened, name, create, opened.volume == current.get()});
            return handle;
        }
    }
    if (const auto entry = at.volume->find(at.folder, at.leaf, false)) {
        if (f.writable && entry->read_only) return refused(VolumeError::read_only_file);
        if (entry->size > MAX_FILE_BYTES) return refused(VolumeError::too_large);
        if (!at.volume->read_file(at.folder, entry->name, f.held)) return refused(at.volume->fault());
        f.name = entry->name;
        f.exists = true;
        // A file this program saw before and finds other now was written by someone else.
        const auto [before, first] = seen_.try_emplace(seen_key(f));
        f.changed = !first && before->second != f.held;
        before->second = f.held;
        if (truncate) f.unstored = true;
        else f.bytes = f.held;
    } else {
        if (at.volume->fault() != VolumeError::none) return refused(at.volume->fault());
        if (!create || at.volume->find(at.folder, at.leaf, true)) return refused(VolumeError::not_found);
        if (!at.volume->takes_new_files(at.folder)) return refused(at.volume->fault());
        f.name = at.leaf;
        f.unstored = true;
    }
    const OpenFile& opened = open_files.emplace(handle, std::move(f)).first->second;
    last_error = VolumeError::none;
    if (watch)
        watch(FileEvent{FileEvent::opened, handle, &opened, name, create, opened.volume == current.get()});
    return handle;
}

void DosFiles::tell(FileEvent::Kind kind, int16_t handle, const OpenFile* file, int32_t result) {
    if (watch) watch(FileEvent{kind, handle, file, {}, false, file->volume == current.get(), result});
}

OpenFile* DosFiles::file_of(int16_t handle) {
    const auto it = open_files.find(handle);
    return it == open_files.end() ? nullptr : &it->second;
}

int32_t DosFiles::read(int16_t handle, void* buffer, uint16_t n) {
    OpenFile* f = file_of(handle);
    if (f == nullptr || !f->readable) return -1;
    if (faults.fails(FileStep::read)) {
        tell(FileEvent::read, handle, f, -1);
        return -1;
    }
    const size_t size = f->bytes.size();
    const size_t count = f->position >= size ? 0 : std::min<size_t>(n, size - f->position);
    std::copy_n(f->bytes.begin() + f->position, count, static_cast<uint8_t*>(buffer));
    f->position += static_cast<uint32_t>(count);
    tell(FileEvent::read, handle, f, static_cast<int32_t>(count));
    return static_cast<int32_t>(count);
}

// DOS cuts the file at the file pointer on a write of 0 bytes; that is never wanted
// here and would lose data, so such a write does nothing. A write past the end fills
// the gap with zero bytes.
int32_t DosFiles::write(int16_t handle, const void* data, uint16_t n) {
    OpenFile* f = file_of(handle);
    if (f == nullptr || !f->writable) return -1;
    const uint64_t end = uint64_t(f->position) + n;
    if (faults.fails(FileStep::write) || end > MAX_FILE_BYTES) {
        f->unstored = false;   // the program was told; the close leaves the file as it was
        last_error = end > MAX_FILE_BYTES ? VolumeError::too_large : VolumeError::io;
        tell(FileEvent::write_refused, handle, f);
        return -1;
    }
    if (n == 0) return 0;
    if (end > f->bytes.size()) f->bytes.resize(end, 0);
    std::copy_n(static_cast<const uint8_t*>(data), n, f->bytes.begin() + f->position);
    f->position = static_cast<uint32_t>(end);
    f->unstored = true;
    return n;
}

int32_t DosFiles::seek(int16_t handle, int32_t offset, uint8_t whence) {
    OpenFile* f = file_of(handle);
    if (f == nullptr || whence > 2) return -1;
    const int64_t base = whence == 0 ? 0 : whence == 1 ? int64_t(f->position) : int64_t(f->bytes.size());
    const int64_t to = base + offset;
    if (to < 0 || to > INT32_MAX) return -1;
    f->position = static_cast<uint32_t>(to);
    return static_cast<int32_t>(to);
}

DosFiles::SeenKey DosFiles::seen_key(const OpenFile& f) {
    std::string name = f.name;
    for (char& c : name)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return {f.volume, f.folder, name};
}

// The whole contents go to the volume in one step. A failure is not tried again.
bool DosFiles::store(int16_t handle, OpenFile& f) {
    f.unstored = false;
    const bool stored = put_whole(f);
    tell(stored ? FileEvent::stored : FileEvent::not_stored, handle, &f);
    return stored;
}

bool DosFiles::put_whole(OpenFile& f) {
    if (may_store && !may_store(*f.volume, f.folder, f.name)) return false;
    bool stored;
    if (f.exists) {
        if (before_replace && !before_replace(*f.volume, f.folder, f.name, f.held, f.changed)) return false;
        const OldBytesKept kept = [&] { return old_kept && old_kept(*f.volume, f.folder, f.name, f.held); };
        stored = f.volume->replace_file(f.folder, f.name, f.bytes, faults, kept);
    } else if (f.over_link) {
        stored = f.volume->replace_link(f.folder, f.name, f.bytes, faults);
    } else {
        stored = f.volume->create_file(f.folder, f.name, f.bytes, faults);
    }
    last_error = stored ? VolumeError::none : f.volume->fault();
    if (!stored && last_error == VolumeError::none) last_error = VolumeError::io;
    if (stored) {
        f.held = f.bytes;
        f.exists = true;
        f.over_link = false;
        f.changed = false;
        seen_[seen_key(f)] = f.bytes;
    }
    return stored;
}

int16_t DosFiles::commit(int16_t handle) {
    OpenFile* f = file_of(handle);
    if (f == nullptr) return -1;
    return !f->unstored || store(handle, *f) ? 0 : -1;
}

int16_t DosFiles::close(int16_t handle) {
    const auto it = open_files.find(handle);
    if (it == open_files.end()) return -1;
    const bool stored = !it->second.unstored || store(handle, it->second);
    tell(FileEvent::closed, handle, &it->second);
    open_files.erase(it);
    return stored ? 0 : -1;
}

// INT 21h AH=3Dh
int16_t dos_open(const char* name, OpenMode mode) {
    Machine& m = machine();
    m.enter();
    return m.files.open(name, static_cast<int>(mode), false, false);
}

// INT 21h AH=3Ch: an existing file (of that name in any case) is truncated.
int16_t dos_create(const char* name) {
    Machine& m = machine();
    m.enter();
    return m.files.open(name, static_cast<int>(OpenMode::read_write), true, true);
}

// INT 21h AH=6Ch, "open if it exists, else create"
int16_t dos_open_or_create(const char* name, OpenMode mode) {
    Machine& m = machine();
    m.enter();
    return m.files.open(name, static_cast<int>(mode), true, false);
}

// INT 21h AH=3Fh
int32_t dos_read(int16_t handle, void* buffer, uint16_t n) {
    Machine& m = machine();
    m.enter();
    return m.files.read(handle, buffer, n);
}

// INT 21h AH=40h
int32_t dos_write_file(int16_t handle, const void* data, uint16_t n) {
    Machine& m = machine();
    m.enter();
    return m.files.write(handle, data, n);
}

// INT 21h AH=42h: whence 0 start, 1 current, 2 end.
int32_t dos_seek(int16_t handle, int32_t offset, uint8_t whence) {
    Machine& m = machine();
    m.enter();
    return m.files.seek(handle, offset, whence);
}

// INT 21h AH=68h
int16_t dos_commit(int16_t handle) {
    Machine& m = machine();
    m.enter();
    return m.files.commit(handle);
}

// INT 21h AH=3Eh
int16_t dos_close(int16_t handle) {
    Machine& m = machine();
    m.enter();
    return m.files.close(handle);
}

// INT 21h AH=4Eh
bool dos_file_exists(const char* name) {
    Machine& m = machine();
    m.enter();
    return m.files.exists(name);
}

size_t dos_path_count() {
    Machine& m = machine();
    m.enter();
    return m.files.path.size();
}

const char* dos_path_entry(size_t i) {
    Machine& m = machine();
    m.enter();
    return i < m.files.path.size() ? m.files.path[i].c_str() : nullptr;
}

}  // namespace pc98
