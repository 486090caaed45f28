// Recorded input scripts: a text file of one command a line ("wait 500", "key Alt+C",
// "type hello", "click 320 240", "dump shot.png") that drives the window system in place of a
// person. The reader turns a script into commands and those into a flat list of timed
// primitive events for the player; the recorder's writer turns the events of a session back
// into script lines. The player and the recorder of the event loop call these.
//
// Commands (names of commands and keys in any letter case; blank lines and lines starting
// with "#" are ignored):
//   wait MS            let MS milliseconds pass
//   key NAME           press and release a key; NAME may carry Shift+, Ctrl+, Alt+ prefixes
//   down NAME, up NAME press or release only (prefix keys go down first and up last)
//   type TEXT          the rest of the line, key by key on the US layout, Shift where needed
//   move X Y           the pointer's hot spot to (X, Y)
//   click X Y          move, 20 ms, left button down, 100 ms, up; rclick the same, right button
//   press, release     the left button where the pointer is; rpress, rrelease the right one
//   dump FILE          the screen to FILE, a ".bmp" or a ".png"
// A key NAME is a character typed on the US layout ("a", "7", "/", "!" with an implied Shift;
// letters name their key in either case), one of Enter Escape Tab Space Backspace Delete
// Insert Home End PageUp PageDown Up Down Left Right F1 to F12 Shift Ctrl Alt RShift RCtrl
// RAlt CapsLock NumLock ScrollLock Pause PrintScreen LWin RWin Menu KP0 to KP9 KP. KP/ KP*
// KP- KP+ KPEnter (and the spellings Esc Del Ins PgUp PgDn LShift LCtrl LAlt), or a DirectInput
// key number written "0xNN".
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/input_codes.h"

// Primitive input events.
constexpr uint8_t INPUT_KEY_DOWN = 1;     // key: key number (SCAN_*)
constexpr uint8_t INPUT_KEY_UP = 2;
constexpr uint8_t INPUT_MOVE = 3;         // x, y: the hot spot's new place on the screen
constexpr uint8_t INPUT_BUTTON_DOWN = 4;  // button: POINTER_BUTTON_LEFT or POINTER_BUTTON_RIGHT
constexpr uint8_t INPUT_BUTTON_UP = 5;
constexpr uint8_t INPUT_WAIT = 6;         // milliseconds
constexpr uint8_t INPUT_DUMP = 7;         // file

// A click holds the button down this long, after letting the pointer rest this long where it
// moved (the buttons see it arrive before the press, as with a person's hand).
constexpr uint32_t SCRIPT_CLICK_MS = 100;
constexpr uint32_t SCRIPT_SETTLE_MS = 20;
// Lines longer than this (without the line end) are refused.
constexpr size_t SCRIPT_LINE_MAX = 1023;
// Coordinates and waits are refused above these.
constexpr int32_t SCRIPT_COORDINATE_MAX = 32767;
constexpr uint32_t SCRIPT_WAIT_MAX = 86400000;

struct input_event {
    uint8_t type;
    uint8_t key;
    uint8_t button;
    int32_t x;
    int32_t y;
    uint32_t milliseconds;
    const char* file;  // INPUT_DUMP: owned by the script the event came from, else null
    int line;          // the script line the event came from (0 when recorded)
};

// Script commands.
enum script_op : uint8_t {
    SCRIPT_WAIT,
    SCRIPT_KEY,
    SCRIPT_DOWN,
    SCRIPT_UP,
    SCRIPT_TYPE,
    SCRIPT_MOVE,
    SCRIPT_CLICK,
    SCRIPT_RCLICK,
    SCRIPT_PRESS,
    SCRIPT_RELEASE,
    SCRIPT_RPRESS,
    SCRIPT_RRELEASE,
    SCRIPT_DUMP,
};

constexpr int SCRIPT_PREFIX_MAX = 3;

struct script_command {
    script_op op;
    int line;
    uint32_t milliseconds;  // wait
    int32_t x, y;           // move, click, rclick
    uint8_t key;            // key, down, up
    uint8_t prefix_count;   // modifier keys that go down before `key`, in order
    uint8_t prefixes[SCRIPT_PREFIX_MAX + 1];
    char* text;             // type, dump (heap copy)
};

// A parsed script and the events it expands into; blocks come from the window library's heap.
struct input_script {
    script_command* commands;
    int command_count;
    input_event* events;
    int event_count;
};

// Reads a script of `length` bytes (no terminating zero needed). On success fills `script`
// with the commands and their events and returns 0. On failure returns -1, leaves `script`
// empty and writes one line "NAME line N: reason" (no line end) into `error`.
int script_parse(const char* name, const char* text, size_t length, input_script* script,
                 char* error, size_t error_size);
// The same for a file (a Windows-form path through the host layer); errors name the path.
int script_load(const char* path, input_script* script, char* error, size_t error_size);
// The same, naming the file `shown_name` in errors (as the user wrote it).
int script_load_as(const char* path, const char* shown_name, input_script* script, char* error,
                   size_t error_size);
void script_free(input_script* script);

// The key number a key NAME stands for (without prefixes), or -1. `shift` (may be null) is
// set when the name is a character that needs Shift.
int script_key_number(const char* name, size_t length, bool* shift);
// The name the recorder writes for a key number: "a", "Enter", "F1", or "0xNN" for keys
// without one. `out` needs 16 bytes.
void script_key_name(uint8_t key, char* out, size_t size);

// ---- The recorder's writer ------------------------------------------------------------------

// Receives each script line, without its line end.
typedef void (*script_line_fn)(const char* line, void* user);

// Turns timed events into script lines: a "wait" for the time between events, "move" for each
// new pointer position, "key NAME" for a press released at the same moment, else "down" and
// "up", and the button and dump lines. Playing the lines back gives the same events.
struct script_recorder {
    script_line_fn output;
    void* user;
    uint32_t time;       // of the last line written
    bool have_position;
    int32_t x, y;        // the last position written
    bool key_pending;    // a press not written yet: it becomes "key NAME" when released at once
    uint8_t pending_key;
};

// Starts recording at time `now` (the session's start).
void script_recorder_start(script_recorder* recorder, uint32_t now, script_line_fn output,
                           void* user);
// One event at time `now` (milliseconds of the same clock, never earlier than the last).
// INPUT_WAIT events are left out: the times say it.
void script_record(script_recorder* recorder, uint32_t now, const input_event* event);
// Writes what is still pending and the wait up to `now`, the session's end.
void script_recorder_finish(script_recorder* recorder, uint32_t now);
