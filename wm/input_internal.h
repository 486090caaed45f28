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
    // Wake-ups reported since the last rest (input_wake_at): the earliest, and whether an idle
    // task ran without saying when it needs a pass.
    bool wake_set;
    uint32_t wake_time;
    bool wake_reported;  // the idle task running now said something
    bool untimed;
};

extern input_state g_input;

// One look for input: the player's next event, the platform's messages through the shell
// (which presents the frame), key repeat; a virtual clock (the headless display's) moves 1 ms
// when nothing arrived.
void input_pump();
// Runs the idle tasks once, noting the time and whether each said when it needs a pass.
void input_run_idle_tasks();
// On a real clock, with nothing pending: presents what was drawn, then sleeps until the
// platform reports something, the earliest wake-up is due, or `longest` milliseconds passed.
// Uses up the reported wake-ups. Does nothing on a virtual clock.
void input_rest(uint32_t longest);
// Frees the idle list and clears the suspend flag.
void input_idle_reset();
// input_get was called after a played script ran out.
void input_script_ended_look();
// The routines the window manager calls for the pointer, buttons and input.
const wm_hooks* input_wm_hooks();
