// Recorded input: playing a script (wm/input_script.h) as the program's input, and recording
// the input of a session as a script. The shell reads "/play=FILE" and "/record=FILE" and
// hands them over (input_record_configure) before the installer runs; input_init starts them
// and input_exit finishes them.
//
// The player feeds its events through the same path real input takes: each becomes a display
// event handed to the shell's window procedure, so keys reach the keyboard and pointer moves
// and buttons the pointer as if the platform had reported them. Each time the program looks
// for input the player delivers the next event of its script; a "wait" holds everything back
// until that many milliseconds of the display's clock have passed (a virtual clock, as the
// headless display keeps, moves 1 ms each time the program looks for input and finds none). Real input is
// ignored while a script plays; a real key press stops the playback.
//
// When a script is used up on a display no person works (the headless one) while the program
// still looks for input, the run cannot go on: the player says so on standard error, calls the
// end hook once, and from then on every input_get returns Escape, so that dialogs close and a
// copy under way is asked to stop (the installer answers its question with yes and rolls back).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/display.h"
#include "wm/input_script.h"

// Exit status of a run whose script was used up while the program still wanted input.
constexpr int INPUT_SCRIPT_ENDED_STATUS = 6;
// After the end, the end hook is called a second time (with `stuck` set) when the program has
// looked for input this many more times without finishing.
constexpr int INPUT_SCRIPT_STUCK_LOOKS = 10000;

// Called when a played script ran out (stuck 0), and again when the program keeps looking
// for input long after that (stuck 1).
typedef void (*input_script_end_fn)(int stuck);

// Checks the script at `play_path` (null: none) and remembers it and `record_path` (null: none)
// for input_init. Both are paths in the host's form or Windows form, relative to the current
// folder, which is also the folder that relative "dump" names are taken from. 0, or -1 with one
// line "FILE line N: reason" (or why the file cannot be read or the recording cannot be
// written) in `error`.
int input_record_configure(const char* play_path, const char* record_path, char* error,
                           size_t error_size);
// Forgets the configuration (the next input_init plays and records nothing).
void input_record_clear();

// Plays a parsed script from now on (the player takes it over and frees it). `base_folder`
// (Windows form, or null for the current folder) is where relative dump names go. 0 or -1.
int input_play_start(input_script* script, const char* base_folder);
// Loads and plays the script at `path`; 0, or -1 with the reason in `error`.
int input_play_file(const char* path, const char* base_folder, char* error, size_t error_size);
// Stops playing, frees the script and forgets that one was used up.
void input_play_stop();
// 1 while a script plays (events remain or a wait runs).
int input_playing();
// 1 once a played script was used up while the program still looked for input, on a display
// no person works (see above). Stays set until input_play_stop or the next script.
int input_play_ended();
void input_play_set_end_hook(input_script_end_fn hook);
// Called after each picture that a script's "dump" wrote, with the file's full Windows path, so
// that the program can write down beside it what the screen shows.
typedef void (*input_picture_fn)(const char* path);
void input_play_set_dump_hook(input_picture_fn hook);
// 1 while input can still reach the program: always on a display a person works, on one no
// person works (the headless display) only while a script plays. Whoever would wait for an answer that cannot come (a
// dialog) does without.
int input_can_come();

// Records the input that reaches the program from now on into `path` as script lines (host or
// Windows form). 0 or -1.
int input_record_start(const char* path);
// Writes the last wait and closes the file.
void input_record_stop();
int input_recording();

// ---- For the event loop ------------------------------------------------------------------------

// At each look for input: delivers the next event of the script when it is due. Returns the
// number of events delivered (0 or 1).
int input_player_step();
// A display event that is about to reach the keyboard or the pointer: returns 1 when it may
// (it is then recorded), 0 when it is real input arriving while a script plays (dropped; a key
// press stops the playback).
int input_recorder_filter(const display_event* event);
// Starts and stops what input_record_configure asked for.
int input_recorder_begin();
void input_recorder_end();
