// The activity log a user asks for with "/log=FILE": every message shown, every question with
// its answer, and every file, folder, registry key and shortcut acted on, one line each after
// the local time, appended to the file. Shared by the installer and the uninstaller; nothing
// is written while no file is open.
#pragma once

// Opens `path` for appending: a path with a drive letter, or another path with a slash, taken
// as a path of the host and turned into its Windows form; a bare name is taken in the current
// folder. 0, or -1 when it cannot be opened (host_last_error_text tells why).
int activity_log_open(const char* path);
void activity_log_close();
// Formats one entry and appends it after the time ("2026-12-10 04:30:15.250  "); line ends
// and other control characters in the text become spaces, so that an entry is one line.
void activity_log(const char* format, ...) __attribute__((format(printf, 1, 2)));
