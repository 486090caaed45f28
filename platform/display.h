// The display service: one 8-bit frame with a 256-entry palette, shown by the implementation
// chosen at start-up (SDL2 in a window or on the desktop, or headless in memory for tests and
// machines without a screen), a millisecond clock, and the queue of platform events (repaint,
// activation, close, keyboard and pointer) that the application shell's window procedure reads.
// The video layer (wm/video.h) and the shell (wm/shell.h) are its callers; nothing else should
// need it.
//
// Order of calls: display_select (any time before the first open), display_start, then
// display_open; display_copy and display_set_palette change the frame, display_present shows
// what changed (once per pass of the input pump); display_close and display_stop give the
// screen back. Every call is safe before display_start and after display_stop (it does
// nothing, returns -1 or 0).
#pragma once

#include <cstdint>

#include "platform/input_codes.h"

// ---- Choosing the implementation ------------------------------------------------------------

constexpr int DISPLAY_AUTO = 0;      // SDL when a display can be opened
constexpr int DISPLAY_SDL = 1;
constexpr int DISPLAY_HEADLESS = 2;

// Flags of display_select.
constexpr int DISPLAY_WINDOWED = 0x01;  // start in a window instead of on the whole desktop

// Records which implementation display_start brings up; the shell calls it with the options
// "/video=sdl", "/video=headless" and "/window".
void display_select(int kind, int flags);
// The recorded kind (DISPLAY_AUTO until display_select).
int display_selected();
// Brings the chosen implementation up (for SDL: connects to the desktop). 0, or -1 when it
// cannot; DISPLAY_AUTO tries SDL only. A second call while started returns 0.
int display_start();
// Closes the frame if open and takes the implementation down; safe to call more than once and
// from exit paths.
void display_stop();
// DISPLAY_SDL or DISPLAY_HEADLESS while started, else DISPLAY_AUTO (0).
int display_running();

// What the running implementation can do. The layers above ask these instead of which
// implementation runs, so that a new one needs only its own file and its row of capabilities.
struct display_caps {
    // The clock is virtual: it moves only when the program waits (display_wait) or a test sets
    // it, never by itself, so that a run repeats to the millisecond. The input loop moves it
    // when it finds nothing to do; on a real clock it lets the thread rest instead.
    bool virtual_clock;
    // A person can press keys and move the pointer. Without one, only played input reaches the
    // program, and whoever waits for an answer must know that none can come.
    bool person_input;
};

// The capabilities of the running implementation; all false while none runs.
const display_caps* display_capabilities();

// ---- The frame ------------------------------------------------------------------------------

// Opens a frame of width x height pixels at `bits` per pixel (only 8 is offered) and shows it.
// The palette starts as a grey ramp. 0, or -1 (not started, refused size or depth, or the
// platform refused). Opening while open replaces the frame; the palette is kept.
int display_open(int width, int height, int bits);
void display_close();
// 1 while a frame is open.
int display_is_open();
int display_width();
int display_height();

// Copies a rectangle of 8-bit pixels (`pitch` bytes per source row) into the frame at (x, y);
// parts outside the frame are cut off. Shown at the next display_present.
void display_copy(const uint8_t* source, int pitch, int x, int y, int width, int height);
// Sets `count` palette entries from `first` (6-bit red, green, blue triples, 0 to 63; higher
// bits are ignored). The whole frame is shown again at the next present, as a hardware palette
// would change every pixel at once.
void display_set_palette(const uint8_t* rgb, int first, int count);
// Copies the 256 palette entries (768 bytes, 6-bit components) into `out`; 0 or -1 (no frame).
int display_get_palette(uint8_t* out);
// Shows what changed since the last present: the frame's changed rows, or everything after a
// palette change or a change of the window. Does nothing when nothing changed.
void display_present();

// How many presents showed something since the program started (for tests and figures).
int display_present_count();

// The window title; kept until the window exists and shown there.
void display_set_title(const char* text);
// Shows (1) or hides (0) the platform's own pointer over the frame; the window system draws
// its own. Kept until the window exists.
void display_set_platform_pointer(int visible);

// ---- Clock ----------------------------------------------------------------------------------

// Milliseconds from an arbitrary start (wraps after 49 days). The headless implementation
// keeps a virtual clock that moves only through display_wait and its test controls.
uint32_t display_milliseconds();
// Waits `milliseconds` (the headless clock simply moves on).
void display_wait(uint32_t milliseconds);
// Waits until the platform has something to report (an event that display_pump will collect)
// or `milliseconds` have passed, whichever comes first, without taking anything out: 1 when
// something is there (at once when it was there already), 0 when the time ran out. This is how
// the input loop rests when nothing is pending: the thread sleeps in the platform's own waiting
// call (SDL_WaitEventTimeout, MsgWaitForMultipleObjectsEx) instead of looking over and over.
// The headless display has nothing to wait for: events are pushed before the wait, so it
// answers from its queue at once, or moves its virtual clock by `milliseconds` and returns 0.
int display_wait_event(uint32_t milliseconds);

// ---- Platform events ------------------------------------------------------------------------

constexpr int DISPLAY_EVENT_NONE = 0;
// The frame rectangle (left, top, right, bottom, inclusive) must be drawn again by the window
// system (the platform lost those pixels).
constexpr int DISPLAY_EVENT_REPAINT = 1;
// The program became the foreground application (down = 1) or lost it (down = 0). While not
// active the shell drops screen copies; on return it repaints everything.
constexpr int DISPLAY_EVENT_ACTIVATE = 2;
// The user asked to close the window. The shell hands it on as Escape, never as an exit.
constexpr int DISPLAY_EVENT_CLOSE = 3;
// A key went down (down = 1) or up (down = 0): `code` is its key number (SCAN_*, see
// platform/input_codes.h): the PC set-1 scan code, plus 0x80 for the extended keys. Platform
// key repeats are not delivered: the input layer repeats keys itself.
constexpr int DISPLAY_EVENT_KEY = 4;
// The pointer moved to (x, y).
constexpr int DISPLAY_EVENT_POINTER_MOVE = 5;
// A pointer button (`code`: one POINTER_BUTTON_* bit) was pressed (down = 1) or released.
constexpr int DISPLAY_EVENT_POINTER_BUTTON = 6;
// The pointer entered (down = 1) or left (down = 0) the frame.
constexpr int DISPLAY_EVENT_POINTER_FRAME = 7;

// One platform event. Every event also carries the state after it: where the pointer is (in
// frame coordinates, kept inside the frame), which pointer buttons are held and which lock
// keys are on, so that a reader never has to ask the platform separately.
struct display_event {
    int32_t type;      // DISPLAY_EVENT_*
    uint32_t time;     // display_milliseconds() when the platform reported it
    int32_t code;      // KEY: scan code; POINTER_BUTTON: the button's bit
    int32_t down;      // KEY, POINTER_BUTTON, ACTIVATE, POINTER_FRAME: 1 or 0
    int32_t left, top, right, bottom;  // REPAINT: the rectangle, inclusive
    int32_t x, y;      // pointer position
    int32_t buttons;   // POINTER_BUTTON_* bits held
    int32_t locks;     // LOCK_* bits on
    int32_t inside;    // 1 while the platform pointer is over the frame (not over a border
                       // of the window or outside it)
};

// Collects what the platform reported since the last call into the event queue (at most 64
// events wait; later ones are dropped). Platform-level work happens here too: Alt+Enter
// switches between window and full screen, exposures are shown again.
void display_pump();
// Takes the oldest event out of the queue: 1, or 0 when the queue is empty.
int display_next_event(display_event* out);
// 1 while the program is the foreground application (set by the platform; 1 after open).
int display_is_active();
// The lock keys on as the platform last reported them (LOCK_* bits).
int display_lock_state();
