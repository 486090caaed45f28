// Pictures of the installer's screens for a product maker, without installing anything: the
// install panel with each install type chosen, the installing screen at 0, 50 and 100 %, the
// completion panel and every message box of the medium's "Strings" that the screens can show,
// each drawn by the screens' own code on the display in use and written as a 640 x 480 PNG.
//
// Files written into the folder (made when missing):
//   panel-N-NAME.png      the install panel with type N (from 1, in "InstallTypes" order) chosen;
//                         NAME is the type's name in lower case, other characters as "-"
//   installing-000.png    the installing screen with its progress bar empty, half and full
//   installing-050.png
//   installing-100.png
//   complete.png          the completion panel
//   message-KEY.png       the message box of "Strings" key KEY, over the screen it comes up on
//   index.txt             one line a picture: its file name, a tab, what it shows
#pragma once

struct install_session;

// The drive lists of a preview: two drives with plenty of room (C: and D:), never the
// machine's own, so that the pictures look the same everywhere.
void preview_drive_lists(install_session* session);
// Writes the pictures into `folder` (full Windows form) once the screens have been prepared
// (window system up, install types read, drive lists filled) and prints the index on standard
// output. Returns the exit status: 0, or 1 after a message on standard error.
int preview_screens(install_session* session, const char* folder);
