// The shell-link part of the host layer: shortcut files (".lnk") in the published Shell Link
// binary format. Included by platform/host.h; callers include that header.
#pragma once

#include "platform/host.h"

// Window states a shortcut can ask for (the Windows show-command numbers).
constexpr int HOST_SHOW_NORMAL = 1;
constexpr int HOST_SHOW_MINIMIZED = 2;
constexpr int HOST_SHOW_MAXIMIZED = 3;

struct host_shortcut {
    const char* target;          // the program or document, a Windows-form path
    const char* working_folder;  // folder the target starts in, or null
    const char* description;     // or null
    const char* icon_file;       // or null for the target's own icon
    int icon_index;
    int show_command;            // HOST_SHOW_*, or 0 for normal
};

// Writes the shortcut file `link_path` (a Windows-form path, normally ending in ".lnk"),
// replacing one of that name. Target, working folder and icon file are stored as full Windows
// paths (host_full_path); the target need not exist yet. Call host_shell_init first.
int host_create_shortcut(const char* link_path, const host_shortcut* link);
// Reads the target that the shortcut file `link_path` starts (its local path, as stored) into
// `out`. HOST_ERROR_NOT_FOUND when there is no such file, HOST_ERROR_INVALID_ARGUMENT when the
// file is no shortcut this layer can read, HOST_ERROR_BUFFER_TOO_SMALL when it does not fit.
int host_read_shortcut_target(const char* link_path, char* out, size_t size);
