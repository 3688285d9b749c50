// The PC-98 stand-in as a whole: one Machine per run, made by the host or by a test.
// It owns every device; the program reaches the current machine only through the
// services of pc98.h, the host and the tests through this class.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/console.h"
#include "platform/crt_bios.h"
#include "platform/dos_files.h"
#include "platform/ems_driver.h"
#include "platform/font_rom.h"
#include "platform/interrupts.h"
#include "platform/lio.h"
#include "platform/memory.h"
#include "platform/mouse_driver.h"
#include "platform/pc98.h"
#include "platform/vram.h"

namespace pc98 {

// The host side of the machine: what it does when the program waits for input.
class HostPort {
public:
    virtual ~HostPort() = default;
    // The program polls the console or the mouse, nothing is new, and it has taken in
    // everything before (all queued bytes read, the mouse read since its last change).
    // The host may feed input, move the clock, present a frame or sleep; it ends the
    // program by throwing ProgramExit.
    virtual void idle() = 0;
    // BEL was written to the console.
    virtual void bell() {}
    // Console output, converted to UTF-8, for the host's standard output.
    virtual void console_output(const std::string& utf8);
};

struct MachineConfig {
    bool mouse_installed = true;
    uint16_t ems_pages = 256;            // 0: no EMS driver
    uint32_t conv_kb = 400;              // free conventional memory
    std::string current_directory = "."; // host folder that is the DOS current directory
    std::string path_variable;           // PATH as the host environment gives it
    bool real_time_clock = false;        // interactive: real clock; headless: virtual
    std::shared_ptr<const FontRom> fonts;  // nullptr: built from the installed fonts
};

class Machine {
public:
    explicit Machine(const MachineConfig& config = {});
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    MachineConfig config;
    HostPort* host = nullptr;
    std::shared_ptr<const FontRom> fonts;   // the font ROM the CRT BIOS reads

    Vram vram;
    Lio lio;
    CrtBios crt;
    Console console;
    MouseDriver mouse;
    EmsDriver ems;
    Interrupts interrupts;
    Memory memory;
    DosFiles files;
    uint8_t port_68h = 0;  // last value written to port 68h

    // Start of every service call: delivers the timer interrupts that are due.
    void enter();
    // The program waits for input; called by the console and mouse services.
    void idle_if_drained();
    // Milliseconds of machine time (virtual or real, as configured).
    uint64_t now_ms() const;
    // Headless hosts and tests: move the virtual clock on.
    void advance_ms(uint64_t ms);

private:
    uint64_t virtual_ms_ = 0;
    uint64_t start_real_ms_ = 0;
};

// The machine the services act on; set by the Machine constructor, cleared by its
// destructor. Exactly one exists at a time.
Machine& machine();
bool machine_exists();

}  // namespace pc98
