// Input and interaction: the mouse interface, the event source that turns keys and
// buttons into KeyCodes, the blinking text cursor, hot zones and the one event wait,
// the grid menu, and forms of linked numeric and Shift-JIS text fields.
#pragma once

#include <cstdint>

#include "display/display.h"
#include "pc98/pc98.h"

// ---- Key codes ------------------------------------------------------------------------------------
using KeyCode = uint16_t;
constexpr KeyCode KEY_BS = 0x08;
constexpr KeyCode KEY_HOME = 0x0B;
constexpr KeyCode KEY_CLR = 0x0C;
constexpr KeyCode KEY_ENTER = 0x0D;
constexpr KeyCode KEY_INS = 0x11;
constexpr KeyCode KEY_ESC = 0x1B;
constexpr KeyCode KEY_RIGHT = 0x1C;
constexpr KeyCode KEY_LEFT = 0x1D;
constexpr KeyCode KEY_UP = 0x1E;
constexpr KeyCode KEY_DOWN = 0x1F;
constexpr KeyCode KEY_DEL = 0x7F;
constexpr KeyCode MOUSE_CANCEL = 0x0700;
constexpr KeyCode MOUSE_SELECT = 0x0701;

// ---- Hot zones ------------------------------------------------------------------------------------
struct HotZone {
    int16_t col;
    int16_t row;
    int16_t width;   // 0 ends the array
    uint16_t code;   // replaces a button press over the zone; 0: keep the press
};

struct ZoneList {
    Window* window;
    HotZone* zones;     // the caller's array, not copied
    uint16_t planes;    // planes a highlight inverts; 0: no highlight
    ZoneList* next;     // the next older registration
};

// ---- Form fields ----------------------------------------------------------------------------------
struct FieldDesc {
    uint8_t* text;      // width bytes, blank-padded (one more with FIELD_TERMINATE)
    int16_t col;
    int16_t row;
    int16_t width;
    uint16_t decimals;  // FFFFh: a text field
    uint16_t flags;
    int16_t next;       // KEY_ENTER; -1 ends the form
    int16_t up;         // the cursor keys; -1 beeps
    int16_t down;
    int16_t left;
    int16_t right;
};

constexpr uint16_t FIELD_TEXT = 0xFFFF;   // FieldDesc.decimals of a text field
constexpr uint16_t FIELD_KANJI = 0x01;
constexpr uint16_t FIELD_DIGITS = 0x02;
constexpr uint16_t FIELD_CLEAR = 0x10;
constexpr uint16_t FIELD_STAY = 0x80;
constexpr uint16_t FIELD_TERMINATE = 0x100;

// ---- State ------------------------------------------------------------------------------------------
struct InputState {
    int16_t mouse_x = 0, mouse_y = 0;      // pointer position as last read
    uint16_t pointer_shown = 0;
    uint16_t left_was_down = 0, right_was_down = 0;
    uint16_t cursor_enabled = 0, cursor_drawn = 0, cursor_wide = 0;
    uint16_t blink_count = 0, blink_tick = 0;
    int16_t cursor_drawn_x = 0, cursor_drawn_y = 0, cursor_top_line = 0;
    ZoneList* zone_lists = nullptr;
    int16_t hovered_zone = -1;
    Window* input_strip = nullptr;
    uint16_t mouse_convention = 0;         // 0: PC-9801 driver convention, else bit mask
    pc98::Vector saved_int15;              // the vector 15h handler found at start-up
};
extern InputState input_state;
inline constexpr auto& mouse_x = input_state.mouse_x;
inline constexpr auto& mouse_y = input_state.mouse_y;
inline constexpr auto& pointer_shown = input_state.pointer_shown;
inline constexpr auto& left_was_down = input_state.left_was_down;
inline constexpr auto& right_was_down = input_state.right_was_down;
inline constexpr auto& cursor_enabled = input_state.cursor_enabled;
inline constexpr auto& cursor_drawn = input_state.cursor_drawn;
inline constexpr auto& cursor_wide = input_state.cursor_wide;
inline constexpr auto& blink_count = input_state.blink_count;
inline constexpr auto& blink_tick = input_state.blink_tick;
inline constexpr auto& cursor_drawn_x = input_state.cursor_drawn_x;
inline constexpr auto& cursor_drawn_y = input_state.cursor_drawn_y;
inline constexpr auto& cursor_top_line = input_state.cursor_top_line;
inline constexpr auto& zone_lists = input_state.zone_lists;
inline constexpr auto& hovered_zone = input_state.hovered_zone;
inline constexpr auto& input_strip = input_state.input_strip;
inline constexpr auto& mouse_convention = input_state.mouse_convention;
inline constexpr auto& saved_int15 = input_state.saved_int15;

// Puts every static of the layer back to its value at program load (tests, hosts).
void input_reset();

// ---- Mouse interface ----------------------------------------------------------------------------
uint16_t mouse_reset();   // 0 when no mouse driver is installed
void mouse_show();        // one level of showing: a shown pointer stays as it is
void mouse_hide();        // hidden by one call, however often it was shown
// Position and button states (nonzero: down) in the convention of mouse_convention.
void mouse_read(int16_t* x, int16_t* y, uint16_t* left, uint16_t* right);
void mouse_set_position(int16_t x, int16_t y);

// ---- Event source and text cursor -----------------------------------------------------------
// One event: a key byte if one is waiting, else MOUSE_SELECT or MOUSE_CANCEL for a button
// pressed since the last poll (one change a poll), else 0; the cursor blinks meanwhile.
KeyCode poll_event();
void blink_interrupt();   // the vector 15h handler: counts the blink, chains saved_int15
void cursor_on();         // the cursor blinks at the current window's text position
void cursor_off();        // off, and erased if it is drawn
void cursor_step();       // the cursor inverted when a blink fell due (or erased when off)
void beep();              // BEL to the console

// ---- Hot zones and the wait ---------------------------------------------------------------------
// The zones (array up to a zone of width 0) for w, highlighted by inverting the planes
// where w's background and colour differ (colour below 0: no highlight); nothing when
// zones is null or memory runs out.
void register_zones(Window* w, HotZone* zones, int16_t colour);
void unregister_zones(HotZone* zones);   // the newest registration of that array
// Waits for the next event over w with the zone under the pointer highlighted; a press
// over a zone with a code returns the code. hovered_zone tells the zone the event came
// over (-1: none).
KeyCode wait_event(Window* w, uint16_t with_cursor);
KeyCode dialog_wait(Window* w);   // wait_event at w's first cell, without the cursor
void invert_zone(Window* w, int16_t col, int16_t row, int16_t width, uint16_t planes);
// The topmost window under the pointer as last read; null when there is none.
Window* window_under_mouse();

// ---- Grid menu ----------------------------------------------------------------------------------------
// The items, column by column, as hot zones of w; returns the index of the item chosen
// with ENTER or a left click, -1 for ENTER or a click on no item (or no memory for the
// zones), -2 for ESC or a right click. text_colour -1 keeps w's.
int16_t grid_menu(Window* w, const uint8_t* const* items, int16_t columns, int16_t rows,
                  int16_t initial, int16_t text_colour, int16_t highlight_colour);

// ---- Forms ----------------------------------------------------------------------------------------------
// Runs the fields from `first`, moving along their links, with zones for the mouse;
// returns the key that ended it: KEY_ENTER on a field whose next is -1, KEY_ESC or
// MOUSE_CANCEL.
KeyCode form_run(Window* w, FieldDesc* fields, int16_t first, HotZone* zones,
                 int16_t colour);
// Returns the key that left the field (KEY_ENTER, KEY_ESC, a cursor key, a button); the
// typed number is stored right-aligned when there is one. KEY_ESC at once for a field
// too wide for the entry buffers.
KeyCode numeric_field(Window* w, uint8_t* text, int16_t col, int16_t row, int16_t width,
                      uint16_t decimals, uint16_t flags);
// The typed text's number as %width.decimals f into the first width bytes of text.
void reformat_number(const uint8_t* typed, uint8_t* text, int16_t width, uint16_t decimals);
// Returns the key that left the field; text is edited in place. KEY_ESC at once for a
// negative width.
KeyCode text_field(Window* w, uint8_t* text, int16_t col, int16_t row, int16_t width,
                   uint16_t flags);
