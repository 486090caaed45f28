// The install seam on a console: messages as lines on standard error, a text progress bar,
// no pointer, the panel's choices given beforehand, Cancel for every failure of the copy. The unattended mode and the tests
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
// Prints a notice where messages go, without counting it among them: it reports no problem.
void console_ui_notice(const char* text);
// Failures of the copy answered with Cancel so far (every one is: nobody is there to mend
// them), for the unattended mode's exit status.
int console_ui_failures_given_up();
// Draw the progress bar (on by default).
void console_ui_show_progress(bool show);
