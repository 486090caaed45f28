// The debug output: one printf-style diagnostic channel with at most one target (a log file,
// the console, a monochrome 80 x 25 text display, the window system's debug window, or a
// caller's function). It starts with no target, and then every text is discarded.
#pragma once

#include <cstdint>

typedef int (*debug_target_fn)(const char* text);

// The target's result, or -1 without a target (the text is then not even formatted). Texts
// longer than 259 characters are cut.
int debug_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
int debug_puts(const char* text);

// Opens a log file as the target; only modes whose first character is 'w' or 'a' and whose
// second is 't' (as "wt") are taken, anything else changes nothing.
void debug_to_log(const char* file_name, const char* mode);
void debug_to_console();
void debug_to_mono();
void debug_to_window();
void debug_to_function(debug_target_fn function);
// Selects a target by the environment variable DEBUGACTIVE: "mono", "log", "screen", "tyv".
void debug_from_environment();
void debug_close_log();

// The window system hands over its debug window's output here once that window exists; until
// then (and after a null) texts for the window target go to standard error.
void debug_set_window_output(debug_target_fn output);

constexpr int DEBUG_MONO_COLUMNS = 80;
constexpr int DEBUG_MONO_ROWS = 25;
// The monochrome display's cells (character byte, attribute byte; row by row) and its cursor.
void debug_mono_state(const uint8_t** cells, int* column, int* row);
