// The install panel's state as the rest of the installer reads it: the choices that the Next
// action turns into the destination, and the drive list's refill when the type changes.
#pragma once

#include <cstdint>

struct install_session;

// The selected line of the type list (-1 while no panel with a type list is open), the
// selected line of the drive list (-1 when it is empty or no panel is open) and the text of
// the folder edit box.
int install_panel_type();
int install_panel_drive();
const char* install_panel_folder();
// The panel's drawing apart from its loop, for pictures of it: opens and draws the panel of
// `session` with the first type chosen (false, with the session's status SCREEN_QUIT and its
// message shown, when it cannot be opened); shows install type `type` chosen, as a click on its
// line would; takes the panel down again.
bool install_panel_open(install_session* session);
void install_panel_show_type(int type);
void install_panel_close();
// Whether the panel is on the screen, and its selected lines as the lists show them (null
// without a selection or an open panel).
bool install_panel_is_open();
const char* install_panel_type_text();
const char* install_panel_drive_text();
// Refills the panel's drive list with the drives offered for install type `type`, selecting
// the first; with none, draws the "ErrNoSpace" text (when the settings have it) in its place.
void refresh_drive_list(int32_t type);
