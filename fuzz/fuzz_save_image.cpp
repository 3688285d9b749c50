// A save image through the whole slot editor: the input's first 2326 bytes are the slot
// file (zero-padded when shorter), the rest are the user's events. The editor loads the
// slot, shows the weapon list, runs the form and the switches on the events, and when
// they run out the harness ends each screen (ESC) and answers the save question (y).
// Afterwards:
// - every byte outside the fields the editor owns is as it was in the file: the power,
//   ammunition and consumption of the weapons present, the item flags and the
//   expansions; an entry without a weapon is never written;
// - a changed value is one that a field of three characters can give (-99 to 999), the
//   item flags and expansions are as loaded or as their switch sets them;
// - the backup, when written, holds the file as loaded;
// - the windows are closed and the screen is as it was before the editor started.
//
// Events, one per wait of the program: F0h x y moves the pointer, F1h/F2h press and
// release the left button, F3h/F4h the right one, F5h n moves the clock on by n ms, F6h k
// presses the editing or function key k; any other byte is typed.
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "display/display.h"
#include "input/input.h"
#include "pc98/machine.h"
#include "startup/startup.h"
#include "wm/wm.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

constexpr int IDLE_LIMIT = 20000;   // waits after the events ran out: a hang beyond this

// The slot folder lives in memory (tmpfs) where the system has /dev/shm: a save flushes
// its files to the disk, which on a disk costs more than the whole run.
fs::path scratch_base() {
    std::error_code ignored;
    if (fs::is_directory("/dev/shm", ignored)) return "/dev/shm";
    return fs::temp_directory_path();
}

struct Folder {
    Folder() {
        std::string pattern = (scratch_base() / "zk_fuzz_XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) abort();
        path = pattern;
    }
    ~Folder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    fs::path path;
};

// The whole file in one read; empty when it cannot be read.
Bytes read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary | std::ios::ate);
    if (!in) return {};
    Bytes bytes(static_cast<size_t>(in.tellg()));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()))) return {};
    return bytes;
}

void write_file(const fs::path& p, const Bytes& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out.flush()) abort();
}

[[noreturn]] void fault(const char* what, size_t offset = 0) {
    std::fprintf(stderr, "fuzz_save_image: %s (offset %zu)\n", what, offset);
    abort();
}

class EventHost : public pc98::HostPort {
public:
    EventHost(const uint8_t* events, size_t n) : p_(events), end_(events + n) {}

    void idle() override {
        pc98::Machine& m = pc98::machine();
        if (p_ < end_) {
            event(m);
            return;
        }
        // Run out: let go of the buttons, then end every screen and say yes.
        if (++idles_ > IDLE_LIMIT) fault("the editor does not end on ESC and y");
        if (m.mouse.left || m.mouse.right) {
            m.mouse.set_button(true, false);
            m.mouse.set_button(false, false);
            return;
        }
        m.console.type_byte(idles_ % 2 ? 0x1B : 'y');
    }
    void console_output(const pc98::ConsoleOutput&) override {}

private:
    uint8_t next() { return p_ < end_ ? *p_++ : 0; }

    void event(pc98::Machine& m) {
        const uint8_t b = next();
        switch (b) {
        case 0xF0: {
            const int x = next() * 640 / 256;
            const int y = next() * 400 / 256;
            m.mouse.move_to(x, y);
            break;
        }
        case 0xF1: m.mouse.set_button(true, true); break;
        case 0xF2: m.mouse.set_button(true, false); break;
        case 0xF3: m.mouse.set_button(false, true); break;
        case 0xF4: m.mouse.set_button(false, false); break;
        case 0xF5: m.advance_ms(next() + 1u); break;
        case 0xF6: {
            constexpr int keys = int(pc98::HostKey::shift_f10) + 1;
            m.console.press(static_cast<pc98::HostKey>(next() % keys));
            break;
        }
        default: m.console.type_byte(b); break;
        }
    }

    const uint8_t* p_;
    const uint8_t* end_;
    int idles_ = 0;
};

// Offsets of the slot file that a save may change, given the image as loaded.
std::array<bool, SAVE_IMAGE_SIZE> owned_bytes(const SaveImage& image) {
    std::array<bool, SAVE_IMAGE_SIZE> owned = {};
    for (int i = 0; i < 9; ++i) {
        if (image.weapons[i].name[0] == 0) continue;
        const size_t base = offsetof(SaveImage, weapons) + sizeof(WeaponRecord) * size_t(i);
        for (size_t k = offsetof(WeaponRecord, power); k < offsetof(WeaponRecord, rest); ++k)
            owned[base + k] = true;
    }
    for (size_t k = 0; k < sizeof image.item_flags; ++k)
        owned[offsetof(SaveImage, item_flags) + k] = true;
    for (size_t k = 0; k < sizeof image.expansions; ++k)
        owned[offsetof(SaveImage, expansions) + k] = true;
    return owned;
}

void check_value(int16_t before, int16_t after, size_t offset) {
    if (after != before && (after < -99 || after > 999))
        fault("a value no field can give was stored", offset);
}

void check_saved(const Bytes& original, const Bytes& saved) {
    if (saved.size() != original.size()) fault("the slot file changed its size");
    SaveImage before, after;
    std::memcpy(&before, original.data(), SAVE_IMAGE_SIZE);
    std::memcpy(&after, saved.data(), SAVE_IMAGE_SIZE);
    const auto owned = owned_bytes(before);
    for (size_t i = 0; i < SAVE_IMAGE_SIZE; ++i)
        if (!owned[i] && saved[i] != original[i]) fault("a byte the editor does not own changed", i);
    for (int i = 0; i < 9; ++i) {
        const size_t base = offsetof(SaveImage, weapons) + sizeof(WeaponRecord) * size_t(i);
        check_value(before.weapons[i].power, after.weapons[i].power, base + 28);
        check_value(before.weapons[i].ammo, after.weapons[i].ammo, base + 30);
        check_value(before.weapons[i].consumption, after.weapons[i].consumption, base + 32);
    }
    uint8_t items_set[16];
    std::memset(items_set, 1, sizeof items_set);
    items_set[9] = 8;
    if (std::memcmp(after.item_flags, before.item_flags, 16) != 0 &&
        std::memcmp(after.item_flags, items_set, 16) != 0)
        fault("the item flags are neither as loaded nor as the switch sets them", 694);
    const uint8_t expansions_set[4] = {0x50, 0x50, 0x50, 0x50};
    if (std::memcmp(after.expansions, before.expansions, 4) != 0 &&
        std::memcmp(after.expansions, expansions_set, 4) != 0)
        fault("the expansions are neither as loaded nor as the switch sets them", 710);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const auto fonts = pc98::FontRom::load();
    static Folder folder;
    const fs::path slot = folder.path / "SAVE0.ZKN";
    const fs::path backup = folder.path / "SAVE0.old";

    Bytes original(SAVE_IMAGE_SIZE, 0);
    std::memcpy(original.data(), data, std::min(size, SAVE_IMAGE_SIZE));
    write_file(slot, original);
    std::error_code ignored;
    fs::remove(backup, ignored);

    const size_t events = size > SAVE_IMAGE_SIZE ? size - SAVE_IMAGE_SIZE : 0;
    EventHost host(data + SAVE_IMAGE_SIZE * (events > 0), events);
    {
        pc98::MachineConfig config;
        config.fonts = fonts;
        config.current_directory = folder.path.string();
        pc98::Machine machine(config);
        machine.host = &host;
        program_reset();
        display_start(8, 16, 0, nullptr, 4);
        const auto before = machine.vram.planes;
        current_slot = 0;
        if (edit_slot() != 0) fault("a 2326-byte slot file was not edited");
        if (window_stack != nullptr) fault("a window of the editor is still open");
        if (machine.vram.planes != before) fault("the screen is not restored after the editor");
        machine.host = nullptr;
    }

    const Bytes saved = read_file(slot);
    check_saved(original, saved);
    if (fs::exists(backup) && read_file(backup) != original)
        fault("the backup does not hold the file as loaded");
    return 0;
}
