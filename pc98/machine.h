// The PC-98 stand-in as a whole: one Machine per run, made by the host or by a test.
// It owns every device and the memory map (segment()); the program reaches the current
// machine only through the services of pc98.h, the host and the tests through this
// class. Also here: INT 21h AH=4Ch (dos_exit) and OUT (port_out).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pc98/console.h"
#include "pc98/crt_bios.h"
#include "pc98/dos_files.h"
#include "pc98/ems_driver.h"
#include "pc98/font/font_rom.h"
#include "pc98/interrupts.h"
#include "pc98/lio.h"
#include "pc98/memory.h"
#include "pc98/mouse_driver.h"
#include "pc98/pc98.h"
#include "pc98/vram.h"

namespace pc98 {

// The host side of the machine: what it does when the program waits for input.
class HostPort {
public:
    virtual ~HostPort() = default;
    // The program polls the console or the mouse, nothing is new, and it has taken in
    // everything before (all queued bytes read, the mouse read since its last change,
    // and a whole round of its polls made since the last timer tick was delivered).
    // The host may feed input, move the clock, present a frame or sleep; it ends the
    // program by throwing ProgramExit.
    virtual void idle() = 0;
    // BEL was written to the console.
    virtual void bell() {}
    // A word from the host to the user about the files it works on (in use by another
    // program, changed by one), in one line of UTF-8 text, shown until the next: the
    // window puts it into its title; headless, the line on stderr says it already.
    virtual void notice(const std::string& text) { (void)text; }
    // Console output, converted to UTF-8, for the host's standard output: by default its
    // stream is written there as it is (a headless run's scripts read it, BEL and all).
    virtual void console_output(const ConsoleOutput& out);
};

// What the program said about the timer before its current poll (idle_hint in pc98.h).
struct IdleHint {
    enum Kind : uint8_t { none_given, no_tick, at_tick } kind = none_given;
    uint64_t tick = 0;   // at_tick: the value of Interrupts::ticks_delivered it needs
};

struct MachineConfig {
    bool mouse_installed = true;
    uint16_t ems_pages = 256;            // 0: no EMS driver
    uint32_t conv_kb = 400;              // free conventional memory
    std::string current_directory = "."; // host folder that is the DOS current directory
    std::shared_ptr<Volume> volume;      // instead of that folder: this volume's root
    std::string path_variable;           // PATH as the host environment gives it
    bool real_time_clock = false;        // interactive: real clock; headless: virtual
    std::shared_ptr<const FontRom> fonts;  // nullptr: built from the installed fonts
    std::function<bool(const std::string& name)> own_file;   // DosFiles::own_file
    // The console's words in another language (the screens in English): each Shift-JIS
    // text `first` in what the program writes to the console goes out as `second`, on
    // the screen and in the log alike, the first of the list that matches taken (so a
    // longer word comes before its beginning). Empty: written as it is.
    std::vector<std::pair<std::string, std::string>> console_words;
};

class Machine {
public:
    // Throws std::logic_error when another machine exists, FontError when the fonts
    // cannot be read.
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
    // The program's word for the poll in progress; a host's idle takes it (std::exchange
    // with {}), and the poll drops it when unused.
    IdleHint idle_hint;

    // Start of every service call: delivers the timer interrupts that are due.
    void enter() { interrupts.deliver(now_ms()); }
    // The program polls (`what` it looks at) and found nothing new: the host's idle runs
    // when the program has taken in everything: no byte queued, the mouse read since its
    // last change, and a round of polls since the last tick. A timer handler only notes
    // a tick; the program acts on the note on its way round its loop, after its polls
    // (the text cursor's blink). So after a tick the host waits until the program polls
    // the same thing a second time: then it has been once round its loop (what a loop
    // polls once a round, such as the console and then the mouse), and whatever the host
    // does next (a shot, the next input) finds every tick that fell due handled.
    enum class Poll : uint8_t { console, mouse };
    void idle_if_drained(Poll what);
    // Memory of a segment (see segment() in pc98.h).
    uint8_t* segment_memory(uint16_t seg);
    // Milliseconds of machine time (virtual or real, as configured).
    uint64_t now_ms() const { return config.real_time_clock ? real_ms() + virtual_ms_ : virtual_ms_; }
    // Headless hosts and tests: move the virtual clock on.
    void advance_ms(uint64_t ms);

private:
    uint64_t real_ms() const;   // since the machine was made
    uint64_t ticks_polled_ = 0;            // ticks delivered when the polls below began
    std::array<uint8_t, 2> polls_ = {2, 2};  // polls of each kind since then (2: enough)
    uint64_t virtual_ms_ = 0;
    uint64_t start_real_ms_ = 0;
    // Segments that hold nothing of the machine's, each its own zero-filled 64 KB.
    std::map<uint16_t, std::unique_ptr<std::array<uint8_t, 65536>>> plain_segments_;
};

// The machine the services act on; set by the Machine constructor, cleared by its
// destructor. Exactly one exists at a time.
// machine() without one is a std::logic_error.
Machine& machine();
bool machine_exists();

}  // namespace pc98
