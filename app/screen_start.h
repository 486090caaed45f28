// Starting and stopping the window system for the installer's screens: the display chosen on
// the command line, then the managed-window layer (ui/window.h) in the 640 x 480 mode with a
// back buffer, which shows the messages for a start that failed. setup_main calls these around
// the screens; the unattended mode never does.
#pragma once

#include "app/sorted_dict.h"

// screen_start's result when the window system runs.
constexpr int SCREEN_SYSTEM_RUNNING = -1;

// Starts the window system and, once it runs, makes the screen the install seam (messages and
// questions in dialogs, input through input_get). Returns SCREEN_SYSTEM_RUNNING, or the exit
// status (1) after telling the user why not: no display at all (one line on standard error:
// the settings' "ErrInitVideo" text with the screen size, or without one a line naming
// /silent), or the window manager's start-up message from "Strings" (nothing for an
// aborted start).
int screen_start(const sorted_dict* settings);
// Gives the seam back to the console and takes the window system down (the managed windows,
// the file databases, the window manager); safe when it never started.
void screen_stop();
