// The start-up check of what the product maker put on the medium: every install type with its
// file list, the uninstaller, and every picture, font, colour table and pointer picture the
// settings use (read with its loader's own checks) is looked at before the installer makes
// anything, so that a damaged medium ends the run with one message instead of a crash, a
// garbled screen or an installation that stops halfway. The entry calls it once after the
// settings are loaded.
#pragma once

#include <cstddef>

#include "app/sorted_dict.h"

// The installer's screen: pictures and glyphs are measured against it.
constexpr int MEDIUM_SCREEN_WIDTH = 640;
constexpr int MEDIUM_SCREEN_HEIGHT = 480;
// Room for one problem's message.
constexpr size_t MEDIUM_MESSAGE_SIZE = 512;

// Looks at what `settings` name, in this order: the install type names, each type's section and
// file list in the database, the uninstaller in the database; then, with `screen` (pictures and
// fonts matter only there), the colour table "color.pal", the bitmap fonts "font0.fon" to
// "font9.fon" and anti-aliased fonts "font0.aaf" to "font15.aaf" that exist, the backgrounds of
// "Install", "Installing" and "AllDone", the progress bar pictures and the pointer picture. 1
// when all is sound; 0 at the first problem, with a message naming the file and what is wrong
// in `message` ("install.pcx is 800 x 600; the screen is 640 x 480."). Leaves every model
// (palette, fonts, pointer) as it was.
int medium_check(const sorted_dict* settings, bool screen, char* message, size_t message_size);
// medium_check for the entry: shows the message of a problem on standard error or the
// system's message box (the window system is not up yet); 1 when the run may go on.
int medium_check_start(const sorted_dict* settings, bool screen);
