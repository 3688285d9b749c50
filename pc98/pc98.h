// The PC-98 services as the program sees them: one free function per BIOS, DOS or
// driver service, with the arguments and results its registers carry. Each comment
// names the interrupt and function number it stands in for. Far pointers are plain
// pointers; segments the program names itself are resolved with segment().
//
// Every service call is a call into the machine: pending interrupts (vector 15h) are
// delivered at its start unless interrupts are disabled.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pc98 {

// ---- Program end ------------------------------------------------------------------
// Thrown by dos_exit and by a host that stops the program (window closed, script run
// out). The host catches it and turns it into the process exit status.
struct ProgramExit {
    int status;
};
// INT 21h AH=4Ch: end the program with an exit status.
[[noreturn]] void dos_exit(uint8_t status);

// ---- Memory map -------------------------------------------------------------------
// A800h, B000h, B800h, E000h: graphics planes 0-3 (64 KB each; the first 32000 bytes
// are shown). EMS page frames: the logical page mapped there now. F990h: the LIO ROM.
// The segment of vector 67h: the EMS driver's device header. Any other segment reads
// as an empty 64 KB area.
uint8_t* segment(uint16_t seg);
constexpr uint16_t PLANE_SEGMENTS[4] = {0xA800, 0xB000, 0xB800, 0xE000};
constexpr uint16_t LIO_ROM_SEGMENT = 0xF990;

// ---- Interrupt vectors --------------------------------------------------------------
using InterruptHandler = void (*)();
struct Vector {
    uint16_t segment = 0;
    uint16_t offset = 0;
    InterruptHandler handler = nullptr;  // what the CPU would run at segment:offset
};
Vector get_vector(uint8_t number);             // INT 21h AH=35h
void set_vector(uint8_t number, Vector v);     // INT 21h AH=25h
void call_handler(const Vector& v);            // PUSHF; CALL FAR v (chain to a handler)
void disable_interrupts();                     // CLI: delivery of vector 15h is deferred
void enable_interrupts();                      // STI

// ---- I/O ports -----------------------------------------------------------------------
void port_out(uint16_t port, uint8_t value);   // OUT (port 68h: display mode flip-flops)

// ---- LIO graphics BIOS (vectors A0h-AFh, ROM segment F990h) -------------------------
// INT A0h+k with AH=00h, DS:BX = the parameter block. Returns the status in AH.
uint8_t lio_call(uint8_t interrupt_number, void* block);

// ---- CRT BIOS, INT 18h --------------------------------------------------------------
void crt_cursor_show();                                   // AH=11h
void crt_cursor_hide();                                   // AH=12h
void crt_read_font(uint16_t code, uint8_t* buffer);       // AH=14h: 2 size bytes + rows
void crt_define_char(uint16_t code, const uint8_t* buf);  // AH=1Ah: user character
void crt_kcg_mode(uint8_t mode);                          // AH=1Bh AL: 1 dot, 0 code access

// ---- INT DCh (PC-98 MS-DOS extension) -----------------------------------------------
constexpr size_t KEY_STRINGS_SIZE = 386;
void dc_read_key_strings(uint8_t* buffer);        // CL=0Ch AX=0000h
void dc_set_key_strings(const uint8_t* buffer);   // CL=0Dh AX=0000h
void dc_clear_text_screen();                      // CL=10h AH=0Ah DL=02h

// ---- DOS console ----------------------------------------------------------------------
bool dos_key_available();                         // INT 21h AH=0Bh
uint8_t dos_read_key();                           // INT 21h AH=07h: unechoed, waits
void dos_write(const uint8_t* data, size_t n);    // INT 21h AH=40h, handle 1 (stdout)

// ---- Idle -----------------------------------------------------------------------------
// The stand-in's own service, with no PC-98 counterpart (the machine simply polls): said
// by a wait before each of its polls, it tells the host when the program next needs a
// timer tick, so that an interactive host can sleep until then or until input comes:
// `ticks` from now (0: at once), or IDLE_NO_TICK when the wait needs input only. The
// word holds for the next poll (dos_key_available, dos_read_key, mouse_driver_read) and
// is used once; a poll without one lets the host wake as it sees fit. It delivers no
// interrupt, so a count taken just before it stays true.
constexpr uint16_t IDLE_NO_TICK = 0xFFFF;
void idle_hint(uint16_t ticks);

// ---- Mouse driver, INT 33h (NEC convention) -----------------------------------------
struct MouseRegs {
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
};
uint16_t mouse_driver_reset();                         // AX=0: AX=0 when no driver
void mouse_driver_show();                              // AX=1
void mouse_driver_hide();                              // AX=2
MouseRegs mouse_driver_read();                         // AX=3: CX x, DX y, AX left, BX right
void mouse_driver_set_position(uint16_t cx, uint16_t dx);  // AX=4

// ---- EMS driver, INT 67h ----------------------------------------------------------------
struct EmsResult {
    uint8_t ah = 0;       // status, 0 = done
    uint16_t value = 0;   // BX, CX or DX as the function gives it
};
uint8_t ems_get_status();                                          // AH=40h
EmsResult ems_unallocated_pages();                                 // AH=42h: BX free
// AH=43h: DX handle. The pages come zero-filled but for the first `overwritten` bytes of
// each page before the last and the first `last_overwritten` of the last, which a caller
// that writes them before reading may leave as they come.
EmsResult ems_allocate(uint16_t pages, uint16_t overwritten = 0, uint16_t last_overwritten = 0);
uint8_t ems_map(uint8_t physical, uint16_t logical, uint16_t handle);  // AH=44h
uint8_t ems_free(uint16_t handle);                                 // AH=45h
EmsResult ems_mappable_count();                                    // AX=5801h: CX count
uint8_t ems_mappable_array(uint16_t* entries);                     // AX=5800h ES:DI

// ---- Conventional memory, INT 21h ---------------------------------------------------------
// AH=48h; nullptr when the memory is exhausted. The block comes zero-filled but for its
// first `overwritten` bytes, which a caller that writes them before reading may leave as
// they come.
void* dos_alloc(size_t bytes, size_t overwritten = 0);
void dos_free(void* block);      // AH=49h; nullptr does nothing

// ---- Files, INT 21h ------------------------------------------------------------------------
// Names are DOS names relative to the current directory or paths under a PATH directory;
// the last component is matched without regard to case.
enum class OpenMode : uint8_t { read = 0, write = 1, read_write = 2 };
int16_t dos_open(const char* name, OpenMode mode);        // AH=3Dh: handle, or -1
int16_t dos_create(const char* name);                     // AH=3Ch: new or truncated; -1
int16_t dos_open_or_create(const char* name, OpenMode mode);  // AH=6Ch: never truncates; -1
int32_t dos_read(int16_t handle, void* buffer, uint16_t n);         // AH=3Fh: count, or -1
int32_t dos_write_file(int16_t handle, const void* data, uint16_t n);  // AH=40h: count, -1
int32_t dos_seek(int16_t handle, int32_t offset, uint8_t whence);   // AH=42h: position, -1
int16_t dos_commit(int16_t handle);                       // AH=68h: flush to disk; 0 or -1
int16_t dos_close(int16_t handle);                        // AH=3Eh: 0 or -1
bool dos_file_exists(const char* name);                   // AH=4Eh find first
// The environment variable PATH, its directories in order (nullptr-free, may be empty).
size_t dos_path_count();
const char* dos_path_entry(size_t i);

}  // namespace pc98
