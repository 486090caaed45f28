// The install seam on a console: messages as lines on standard error, a text progress bar,
// no pointer, and the panel's choices given beforehand. The unattended mode and the tests
// drive the install logic through it; nothing in it waits for a key.
#pragma once

#include "app/install_ui.h"

extern const install_ui console_ui;

// The choices the panel would have made: the install type's line, the drive's line and the
// folder text.
void console_ui_choose(int type_line, int drive_line, const char* folder);
// Asks the transfer to stop: the next poll of the input sees Escape, and the question that
// follows is answered with yes. Safe to call from a signal handler.
void console_ui_request_cancel();
bool console_ui_cancel_requested();
// Messages shown so far (problems reported), for the unattended mode's exit status.
int console_ui_message_count();
// Draw the progress bar (on by default).
void console_ui_show_progress(bool show);
