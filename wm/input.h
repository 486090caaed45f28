// The event loop: every screen calls input_get once per pass and acts on the code it returns.
// input_get pumps the platform's messages through the shell (keys to the keyboard, pointer
// reports to the mouse pointer), runs the idle tasks, lets the buttons of the windows turn
// pointer activity into event codes, translates keys and hands back the oldest event of a
// 40-entry queue. Two keys are caught before they reach the queue: Alt+P pauses, Alt+C writes
// a screen dump. The layer also keeps millisecond time on the display service's clock (a
// virtual clock, as the headless display keeps, moves 1 ms each time the program looks for
// input and finds none, and by the length of the program's own waits).
//
// Idle means idle: when a pass finds nothing on a real clock, input_get shows what was drawn
// and lets the thread sleep in the platform's waiting call until the platform reports
// something or the next timed thing is due: a held key's or pointer button's repeat, the next
// event of a played script, and whatever else said when it wants a pass (input_wake_at: the
// edit box's caret, a list's settling type-ahead, the pointer's animation). An idle task that
// says nothing is taken to want passes regularly, and the sleep is then cut to
// INPUT_UNTIMED_WAIT (the installer's interrupt check is such a task: a signal cannot wake the
// platform's wait). A loop with work of its own between looks (the copy) uses input_poll,
// which never sleeps. On a virtual clock nothing sleeps and time runs exactly as before.
//
// wm_init starts this layer (input_init) and wm_exit stops it; nothing else needs to.
#pragma once

#include <cstdint>

#include "platform/input_codes.h"

// Event codes besides button codes and key codes (KEY_*, platform/input_codes.h).
constexpr int INPUT_NONE = -1;
constexpr int INPUT_MOUSE = -2;  // a mouse button went down or up and no button took it

constexpr int INPUT_QUEUE_SIZE = 40;
constexpr int INPUT_DEFAULT_PAUSE_KEY = KEY_ALT_P;
constexpr int INPUT_DEFAULT_DUMP_KEY = KEY_ALT_C;
constexpr uint32_t TIME_NEVER = 0x7FFFFFFF;
// The longest sleep while an idle task that does not say when it needs a pass is listed.
constexpr uint32_t INPUT_UNTIMED_WAIT = 100;

typedef void (*idle_task_fn)();
// The pause routine opens its pause window and returns its id (-1 for none).
typedef int (*input_pause_fn)();
// Writes a screen dump (see wm/screen_dump.h); 0 or -1.
typedef int (*input_dump_fn)(int width, int height, const uint8_t* pixels, const uint8_t* palette);
typedef void (*input_activate_fn)(int active);
typedef void (*input_idle_fn)();
// Menu bars: may replace an event code before input_get returns it.
typedef int (*input_menu_fn)(int code);

// Starts input: the keyboard (lock states from the platform, layout 0), the pointer, the
// shell's handlers, an empty queue and idle list, the default pause and dump keys, and the
// recorded input asked for on the command line (wm/input_record.h). `flag` is the window
// manager's 0x200 bit, kept but not consulted. 0, or -1.
int input_init(int32_t flag);
// Stops the pointer and the keyboard, frees the idle list, finishes a recording.
void input_exit();
int input_is_initialised();

// The next event code: a button's code, a key code, INPUT_MOUSE, or INPUT_NONE when nothing is
// pending. When the pass finds nothing, input_get first rests (on a real clock): it presents
// what was drawn and sleeps until the platform has something or the earliest wake-up is due,
// then returns INPUT_NONE; the next call takes what woke it. So a screen's loop around
// input_get uses no processor at rest, sees INPUT_NONE when its timers are due, and answers
// input in the next frame. On a virtual clock it never sleeps (the clock moves 1 ms).
int input_get();
// The same pass as input_get without ever sleeping: INPUT_NONE at once when nothing is pending.
// For loops that have work of their own between looks (the copy looks for Escape once a block).
int input_poll();
// Timed things tell the loop when they next need a pass: `time` on time_now's clock (a time
// already past means at once). The earliest time reported since the loop last rested bounds
// its next rest. Report again on every pass while the need lasts; a report is used up by the
// rest it bounds.
void input_wake_at(uint32_t time);
// How long the loop's next rest may last at most, in milliseconds from now, after what was
// reported since the last rest (0: a pass is due now; TIME_NEVER: only input ends it). For
// tests and figures; reports nothing and uses nothing up.
uint32_t input_next_wake();
// An idle task that needs no pass of its own (it acts only on input, which wakes the loop
// anyway) says so on each run, so that it does not cut the rest to INPUT_UNTIMED_WAIT.
void input_wake_not_needed();
// One pass of input gathering without taking an event out (idle tasks, pointer, buttons or
// keyboard, queueing); pumps the platform's messages first.
void input_process();
// The pointer's hot spot stored with the last event taken out ((-1, -1) before any).
void input_event_position(int32_t* x, int32_t* y);
// Empties the event queue.
void input_flush();
// Puts a code into the queue with the pointer's hot spot: 0, or -1 when the queue is full
// (the code is dropped). Buttons and dialogs queue their codes through this.
int input_queue_event(int code);
// Codes waiting in the queue.
int input_queue_count();

// Idle tasks run once per pass (not while paused or disabled). A routine is in the list at
// most once; removing only marks it, the record goes at the next run. 0 or -1. A task that
// waits for a time calls input_wake_at on each run (or input_wake_not_needed when it waits for
// nothing); one that calls neither keeps the loop's rests to INPUT_UNTIMED_WAIT.
int idle_task_add(idle_task_fn task);
int idle_task_remove(idle_task_fn task);
void idle_tasks_disable();
void idle_tasks_enable();
// The time of the last idle-task run.
uint32_t idle_task_tick();

// Milliseconds of the display service's clock.
uint32_t time_now();
// now - start, or TIME_NEVER when start lies after now.
uint32_t time_elapsed(uint32_t start);
// a - b when a >= b, else TIME_NEVER.
uint32_t time_difference(uint32_t a, uint32_t b);
// Waits without looking at input.
void time_wait(uint32_t milliseconds);
// Waits while gathering input (events queue up, idle tasks run); on a real clock the thread
// sleeps between passes until input comes or a timed thing is due.
void time_wait_processing(uint32_t milliseconds);

// The key that pauses and the routine that opens the pause window (null: the default window,
// "Paused" with a "Done" button). The pause lasts until input_get returns Escape.
void input_set_pause_key(int code, input_pause_fn routine);
// The key that writes a screen dump and the writer (null: "scr%.5d.bmp" in the current folder,
// never overwriting).
void input_set_dump_key(int code, input_dump_fn routine);
// Called with 0 when the program loses the foreground and 1 when it gets it back.
void input_set_activate_hook(input_activate_fn hook);
// Called over and over while the program waits in the background (about every 10 ms on a
// real clock; without a hook the background wait sleeps until the platform reports something).
void input_set_idle_hook(input_idle_fn hook);
// The menu bars' hook point (no menu bars are built; null for none).
void input_set_menu_hook(input_menu_fn hook);
void input_set_repeat_delay(uint32_t milliseconds);
void input_set_repeat_interval(uint32_t milliseconds);
// Keyboard reading and the pointer's buttons on (1) or off (0); the shell calls it when the
// program gains or loses the foreground. The keyboard state is reset either way.
void input_set_active(int active);

// Pauses now: the pause routine's window until Escape (input_get keeps running meanwhile).
// Nothing when already paused.
void input_pause();
int input_is_paused();
// Writes a screen dump through the dump routine now; 0 or -1.
int screen_dump();
// Composes the whole screen, pointer included, into `pixels` (screen width x height, pitch =
// width) as the windows would show it. 0, or -1 when the window system is not running.
int input_capture_screen(uint8_t* pixels);
// The default pause window: its id, or -1.
int input_default_pause();
