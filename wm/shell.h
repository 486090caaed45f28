// The application shell: the program's platform entry (start-up lock, display choice, version
// check, crash handler, then the installer's main routine) and the window procedure that turns
// the display service's events into window-system actions. The entry program calls
// shell_entry; the input loop calls shell_pump_messages once per pass.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/display.h"
#include "platform/host.h"

typedef int (*shell_main_fn)(int argument_count, char** argument_vector);

// shell_entry's result when start-up was refused: another copy holds the start-up lock, or
// the platform's version is too old (after its message).
constexpr int SHELL_REFUSED = -1;

// The program entry: takes the start-up lock "TYV95MUTEX", hides the platform pointer, reads
// the display options ("/video=sdl", "/video=headless", "/window") and the recorded-input
// options ("/play=FILE", "/record=FILE"; a script with a mistake is reported with its file
// name and line and the entry returns 1), checks the platform
// version, arranges for wm_exit on abnormal termination, sets the active flag and calls
// `main_routine`. Returns its result, SHELL_REFUSED, or 1 after a one-line message on
// standard error for a /video= choice that names no display.
int shell_entry(int argument_count, char** argument_vector, shell_main_fn main_routine);

// Reads the display options from the arguments and hands them to the display service
// (display_select). 0, or -1 for an unknown "/video=" value.
int shell_select_display(int argument_count, char** argument_vector);
// Reads "/play=FILE" and "/record=FILE" and hands them to the input layer
// (input_record_configure), which checks the script. 0, or -1 with the reason in `error`.
int shell_select_recorded_input(int argument_count, char** argument_vector, char* error,
                                size_t error_size);
// Brings the chosen display up ahead of the window system, so that a machine without one can
// be told so before anything else; 0 or -1.
int shell_start_display();
// 1 when the installer runs on this platform version: Win32s is refused, Windows NT before
// 4.0 is refused, everything else accepted.
int shell_version_accepted(const host_version* version);
// Lets the start-up lock go; the window manager does so when it starts (from then on the lock
// named after the window title keeps a second copy out).
void shell_release_startup_lock();

// The active flag: 1 while the program is the foreground application. Screen copies are
// dropped while it is 0.
int shell_is_active();
void shell_set_active(int active);

// The window procedure: REPAINT redraws the rectangle through the window manager; ACTIVATE
// sets the active flag, tells the input layer and, on return to the foreground, redraws the
// whole screen; CLOSE is handed to the input layer as a press and release of Escape (closing
// the window must not end an installation half-way); keyboard and pointer events go to the
// input layer.
void shell_window_procedure(const display_event* event);
// One pass of the platform's messages: collects the display's events, runs the window
// procedure on each, then presents what changed.
void shell_pump_messages();

// Hook points for the input layer. The input handler receives keyboard and pointer events
// (and the Escape made from a close); the activate handler is called with 1 or 0 when the
// program gains or loses the foreground. Both are null (events dropped) until input starts.
typedef void (*shell_input_fn)(const display_event* event);
typedef void (*shell_activate_fn)(int active);
void shell_set_input_handler(shell_input_fn handler);
void shell_set_activate_handler(shell_activate_fn handler);
