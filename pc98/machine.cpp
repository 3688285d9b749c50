#include "pc98/machine.h"

#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace pc98 {

namespace {

Machine* current = nullptr;

uint64_t steady_ms() {
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

constexpr uint8_t EMS_VECTOR = 0x67;
constexpr uint16_t EMS_ENTRY_OFFSET = 0x0040;   // the driver's INT 67h entry, past its header

}  // namespace

void HostPort::console_output(const ConsoleOutput& out) {
    std::fwrite(out.stream.data(), 1, out.stream.size(), stdout);
    std::fflush(stdout);
}

Machine::Machine(const MachineConfig& machine_config) : config(machine_config) {
    if (current) throw std::logic_error("a second machine was made while one exists");
    fonts = config.fonts ? config.fonts : FontRom::load();
    mouse.installed = config.mouse_installed;
    ems.install(config.ems_pages);
    if (ems.installed)
        interrupts.vectors[EMS_VECTOR] = Vector{EMS_DRIVER_SEGMENT, EMS_ENTRY_OFFSET, nullptr};
    memory.free_bytes = static_cast<size_t>(config.conv_kb) * 1024;
    files.current = config.volume ? config.volume : std::make_shared<HostFolder>(config.current_directory);
    files.set_path(config.path_variable);
    files.own_file = config.own_file;
    start_real_ms_ = steady_ms();
    current = this;
}

Machine::~Machine() {
    if (current == this) current = nullptr;
}

uint64_t Machine::real_ms() const { return steady_ms() - start_real_ms_; }

void Machine::advance_ms(uint64_t ms) { virtual_ms_ += ms; }

void Machine::idle_if_drained(Poll what) {
    if (interrupts.ticks_delivered != ticks_polled_) {
        ticks_polled_ = interrupts.ticks_delivered;
        polls_ = {};
    }
    uint8_t& polls = polls_[static_cast<size_t>(what)];
    if (polls < 2) ++polls;
    const bool round_done = polls_[0] == 2 || polls_[1] == 2;
    if (host && round_done && console.input.empty() && !mouse.changed) host->idle();
}

void idle_hint(uint16_t ticks) {
    Machine& m = machine();   // no enter(): the count is from the ticks delivered so far
    if (ticks == IDLE_NO_TICK)
        m.idle_hint = {IdleHint::no_tick, 0};
    else
        m.idle_hint = {IdleHint::at_tick, m.interrupts.ticks_delivered + ticks};
}

uint8_t* Machine::segment_memory(uint16_t seg) {
    for (int p = 0; p < 4; ++p)
        if (seg == PLANE_SEGMENTS[p]) return vram.planes[p].data();
    if (seg == LIO_ROM_SEGMENT) return lio_rom_image();
    if (ems.installed) {
        if (seg == EMS_DRIVER_SEGMENT) return ems.device_header.data();
        if (uint8_t* frame = ems.frame_memory(seg)) return frame;
    }
    auto& plain = plain_segments_[seg];
    if (!plain) plain = std::make_unique<std::array<uint8_t, 65536>>();
    return plain->data();
}

Machine& machine() {
    if (!current) throw std::logic_error("a PC-98 service was called with no machine");
    return *current;
}

bool machine_exists() { return current != nullptr; }

uint8_t* segment(uint16_t seg) { return machine().segment_memory(seg); }

// INT 21h AH=4Ch
void dos_exit(uint8_t status) { throw ProgramExit{status}; }

// OUT
void port_out(uint16_t port, uint8_t value) {
    Machine& m = machine();
    m.enter();
    if (port == 0x68) m.port_68h = value;
}

}  // namespace pc98
