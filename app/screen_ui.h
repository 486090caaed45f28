// The install seam on the screen: messages and the cancel question in the window library's
// dialogs, Escape polling through input_poll (it never waits), the drawn pointer, the progress bar as the status
// bar widget (ui/widget.h). screen_start installs it once
// the window system runs; the unattended mode keeps the console seam.
#pragma once

#include "app/install_ui.h"

extern const install_ui screen_ui;

// Arms the seam for a new run of the window system: hears when a played input script is used
// up (from then on every question is answered with yes, so that a copy under way stops and is
// rolled back).
void screen_ui_start();
// True once a played script was used up while the installer still wanted input; setup then
// ends with the status INPUT_SCRIPT_ENDED_STATUS.
bool screen_ui_script_ended();
// While on, SIGINT and SIGTERM do not end the program: from the next look at the input on,
// every screen gets Escape and the cancel question is answered with yes, so that the panel
// quits and a copy under way is rolled back before the display is given back. Turning it off
// restores the signals' default and forgets an interrupt.
void screen_ui_catch_interrupts(bool on);
// True once an interrupt arrived while they were caught.
bool screen_ui_interrupted();
