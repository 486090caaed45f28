// The host desktop's menu entries for program-group shortcuts. On Linux, when the system root is
// a Wine prefix, a shortcut below the prefix's Programs folder also gets a desktop entry where
// Wine's own menu builder puts them, "<data>/applications/wine/Programs/<group>/<name>.desktop"
// ($XDG_DATA_HOME, or ~/.local/share), which starts the program through Wine in this prefix,
// with its icon (from the program's first icon group) in the XDG icon folders and a menu file
// that files it under Wine's Programs menu. Everywhere else (Windows, the older root layout)
// there is no such menu and these calls do nothing. Included by platform/host.h.
#pragma once

#include "platform/host.h"

struct host_shortcut;

// 1 when the system root is a Wine prefix (Linux): Windows programs there run through Wine, and
// shortcuts get desktop entries. 0 elsewhere.
int host_wine_prefix();

// Makes the desktop entry of the shortcut `link_path` (Windows form, below the Programs folder
// `programs`, ending in ".lnk") that starts `link->target` in `link->working_folder`, replacing
// one of that name. 0, or -1 when it cannot be written (nothing of it is left then).
int host_desktop_entry_add(const char* programs, const char* link_path, const host_shortcut* link);

// Removes the desktop entry of the shortcut `link_path`, with its menu file and icons, when the
// entry still starts a file at or below `folder` through Wine in this prefix, or starts the
// shortcut itself (as the entries Wine makes do). An entry that starts anything else is kept
// and `*kept` set; a missing entry is no failure. 0, or -1 when removing failed.
int host_desktop_entry_remove(const char* programs, const char* link_path, const char* folder,
                              bool* kept);
