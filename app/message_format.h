// Formatting with formats that come from the settings file. A message text is written by the
// product maker, so its conversions are checked against the arguments the installer passes
// before anything is formatted: a format that asks for other arguments is shown as plain text.
#pragma once

#include <cstdarg>
#include <cstddef>

// `kinds` names the arguments that follow, one letter each: 'i' an int (also a character or
// an unsigned number), 's' a text, 'f' a double. The format may use fewer conversions than
// there are arguments, never more, and each must suit its argument: d i u x X o c for 'i',
// s for 's', f F e E g G a A for 'f'; flags, a width and a precision are allowed, '*', '$' and
// %n are not, and length modifiers are ignored. Writes at most size - 1 characters and a
// terminating zero; returns the number of characters the whole text has.
int format_checked(char* out, size_t size, const char* format, const char* kinds, ...);
int format_checked_v(char* out, size_t size, const char* format, const char* kinds,
                     va_list args);
