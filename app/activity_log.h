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
// The file of a "/log=FILE" (or "-log=FILE", the word in any letter case) argument; null for
// another argument.
const char* activity_log_option(const char* argument);
// Opens the log the arguments ask for, if any, and writes "<program> started: <arguments>".
// 0, or -1 when it cannot be opened (`*file` names it then).
int activity_log_start(const char* program, int count, char** vector, const char** file);
// Writes "<program> ended with exit status N" and closes the log.
void activity_log_end(const char* program, int status);
// Formats one entry and appends it after the time ("2026-12-10 04:30:15.250  "); line ends
// and other control characters in the text become spaces, so that an entry is one line.
void activity_log(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Tells the user one line on standard error, and the activity log with it as a message.
void activity_log_tell(const char* format, ...) __attribute__((format(printf, 1, 2)));
