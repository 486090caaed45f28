// Splitting a Windows command line into arguments, as the Windows C runtime does. The Linux
// program starter uses it to turn the installer's one argument string into an argument vector.
#pragma once

#include <cstddef>

// Splits `text`: white space (space, tab) separates arguments outside quotes; 2n backslashes
// followed by a quote give n backslashes and the quote opens or closes a quoted part; 2n + 1
// backslashes followed by a quote give n backslashes and a literal quote; inside a quoted part
// "" is a literal quote; other backslashes are literal. The arguments are written one after
// another, each zero-terminated, into `buffer` (strlen(text) + 1 bytes always suffice) and
// `arguments` receives pointers to them. Returns the count, or -1 when `buffer` or the
// `max_arguments` entries of `arguments` are too small.
int command_line_split(const char* text, char* buffer, size_t buffer_size, char** arguments,
                       int max_arguments);
