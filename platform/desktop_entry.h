// What both hosts need to know of the desktop entries made for a Wine prefix's shortcuts (see
// platform/host_desktop.h): where the entry of a shortcut lies below the desktop's folders, and
// what an entry starts in which prefix. The Linux host writes and removes entries; the Windows
// uninstaller, run by Wine, removes them through Wine's drive Z:.
#pragma once

#include <cstddef>

#include "platform/host.h"

// The name of a shortcut's entry: where the shortcut lies below the Programs folder, without
// ".lnk" (Windows-1252, backslashes between folders, "Games\Hollow").
struct desktop_entry_name {
    char relative[HOST_PATH_MAX];
    const char* name;  // the shortcut's own name, within `relative`
};
// 0, or -1 (error recorded) when `link_path` is no ".lnk" file below `programs`.
int desktop_entry_name_of(const char* programs, const char* link_path, desktop_entry_name* out);

// Whether Wine runs `path` as a program (".exe", ".com", ".bat"); anything else is a document
// that "wine start" opens.
bool desktop_entry_is_program(const char* path);

// What an entry's text starts: the prefix named by WINEPREFIX (a host path, UTF-8) and the
// program or document Wine is given (in full Windows form, Windows-1252). False when the Exec
// line is not "env WINEPREFIX=<prefix> <wine> [start] <program> ...".
bool desktop_entry_parse(const char* text, char* prefix, size_t prefix_size, char* program);

// The program's own icon an entry names (the form the entries' icons are given,
// "8FC1_game.0"), or "" when it names none or a theme's icon.
void desktop_entry_own_icon(const char* text, char* out, size_t size);

// Whether the program `started` (full form) is a file at or below `folder`, or the shortcut
// `link_path` itself (as in the entries Wine makes).
bool desktop_entry_starts(const char* started, const char* folder, const char* link_path);
