// The event loop's state, shared by its source files (input.cpp, input_time.cpp,
// input_pause.cpp, input_record.cpp) and by nothing else.
#pragma once

#include <cstdint>

#include "wm/input.h"

struct wm_hooks;

struct input_state {
    bool initialised;
    bool paused;
    bool idle_suspended;
    int pause_key;
    input_pause_fn pause_routine;
    int dump_key;
    input_dump_fn dump_routine;  // null: the numbered bitmap in the current folder
    input_activate_fn activate_hook;
    input_idle_fn idle_hook;
    input_menu_fn menu_hook;
    int arrived;                  // keyboard and pointer events handled so far
    int platform_pointer_hidden;  // what the display was last told
};

extern input_state g_input;

// One look for input: the player's next event, the platform's messages through the shell
// (which presents the frame), key repeat; a virtual clock (the headless display's) moves 1 ms
// when nothing arrived.
void input_pump();
// Runs the idle tasks once, noting the time.
void input_run_idle_tasks();
// Frees the idle list and clears the suspend flag.
void input_idle_reset();
// input_get was called after a played script ran out.
void input_script_ended_look();
// The routines the window manager calls for the pointer, buttons and input.
const wm_hooks* input_wm_hooks();
