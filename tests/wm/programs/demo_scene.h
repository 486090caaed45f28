// A small window-system program for the scripted tests: two overlapping windows, one of them
// draggable by its background, with text buttons ("Ask" opens the yes/no dialog, "Tell" the
// message dialog, "Busy" keeps the program from reading input for a second), a check box, a
// radio pair and a picture button with a hover picture. The scripted runs and the round trip
// between the SDL display and the headless one drive it.
#pragma once

#include <cstdio>

// Codes of the scene's buttons.
constexpr int DEMO_ASK = 1001;
constexpr int DEMO_TELL = 1002;
constexpr int DEMO_BUSY = 1003;
constexpr int DEMO_CHECK_ON = 1004;
constexpr int DEMO_CHECK_OFF = 1005;
constexpr int DEMO_EASY = 1006;
constexpr int DEMO_HARD = 1008;
constexpr int DEMO_PICTURE_ENTER = 1010;
constexpr int DEMO_PICTURE_LEAVE = 1011;
constexpr int DEMO_PICTURE_UP = 1012;

// Where the scene's buttons are on the screen (their middle), for scripts and tests.
struct demo_point {
    int x, y;
};
demo_point demo_button_middle(int code);

// Sets the scene's palette and builds its windows and buttons; the window system must run.
// 0 or -1.
int demo_scene_build();
// Runs the scene's loop: every code input_get returns is written to `out` as "CODE at TIME"
// (time from the loop's start), the dialogs' answers as "answer N". Ends on 'q' (0) or when a
// played script is used up (INPUT_SCRIPT_ENDED_STATUS), or after `max_passes` passes when that
// is not 0 (0).
int demo_scene_run(FILE* out, long max_passes);
