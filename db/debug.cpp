// The debug output: formats diagnostics and hands them to the one selected target (log file,
// console, monochrome display, the window system's debug window or a caller's function).
// Called from everywhere; the window system registers debug_close_log for process exit.
#include "db/debug.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "db/memory.h"
#include "platform/host.h"

namespace {

// Size of the formatting buffer in debug_printf: 259 characters plus the terminator, and vsnprintf
// cuts anything longer.
constexpr int FORMAT_SIZE = 260;
// Attribute byte stored beside every character cell of the monochrome display.
constexpr uint8_t MONO_ATTRIBUTE = 7;

// The one selected target; while it is null, debug_printf and debug_puts return -1 without
// formatting.
debug_target_fn g_target = nullptr;
// Set by debug_set_window_output; while null, window_target writes to standard error instead.
debug_target_fn g_window_output = nullptr;
// Null when no log is open, including after a failed open in debug_to_log; log_target then returns
// -1 for every text.
FILE* g_log = nullptr;

// 25 rows of 80 cells, two bytes each (character, then attribute), handed out by debug_mono_state.
uint8_t g_cells[DEBUG_MONO_ROWS * DEBUG_MONO_COLUMNS * 2];
int g_column = 0;
int g_row = 0;

int log_target(const char* text) {
    if (!g_log) return -1;
    // Flushing after each text keeps the file complete up to the last text written.
    if (fputs(text, g_log) < 0 || fflush(g_log) != 0) return -1;
    return 0;
}

int console_target(const char* text) {
    fputs(text, stdout);
    return 0;
}

int window_target(const char* text) {
    if (g_window_output) return g_window_output(text);
    fputs(text, stderr);
    return 0;
}

void blank_cells(int first_cell, int count) {
    for (int i = first_cell; i < first_cell + count; i++) {
        g_cells[i * 2] = ' ';
        g_cells[i * 2 + 1] = MONO_ATTRIBUTE;
    }
}

void mono_next_row() {
    g_column = 0;
    // Moving past the last row scrolls the display instead of leaving the grid.
    if (++g_row < DEBUG_MONO_ROWS) return;
    // Rows 1 to 24 move up one; the last row starts blank.
    memmove(g_cells, g_cells + DEBUG_MONO_COLUMNS * 2,
            size_t(DEBUG_MONO_COLUMNS * 2 * (DEBUG_MONO_ROWS - 1)));
    blank_cells(DEBUG_MONO_COLUMNS * (DEBUG_MONO_ROWS - 1), DEBUG_MONO_COLUMNS);
    g_row = DEBUG_MONO_ROWS - 1;
}

void mono_store(uint8_t character) {
    int cell = g_row * DEBUG_MONO_COLUMNS + g_column;
    g_cells[cell * 2] = character;
    g_cells[cell * 2 + 1] = MONO_ATTRIBUTE;
    // Reaching column 80 wraps to the next row, which may scroll.
    if (++g_column == DEBUG_MONO_COLUMNS) mono_next_row();
}

int mono_target(const char* text) {
    // Bytes are read unsigned, so characters above 127 fall to the default case and are stored.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; p++) {
        switch (*p) {
        // A bell goes straight to standard output and stores nothing.
        case 7:
            fputc(7, stdout);
            break;
        case 8:
            // A backspace blanks the previous cell but never moves back into the row above.
            if (g_column > 0) {
                g_column--;
                blank_cells(g_row * DEBUG_MONO_COLUMNS + g_column, 1);
            }
            break;
        case 9:
            // Stores at least one space, then stops once the column is 1, 5, 9 and so on; from
            // column 2 it stores three spaces (columns 3, 4, 5).
            do mono_store(' ');
            while ((g_column - 1) % 4 != 0);
            break;
        case 10:
            mono_next_row();
            break;
        case 13:
            // A carriage return only moves the cursor; the row keeps its characters.
            g_column = 0;
            break;
        default:
            mono_store(*p);
        }
    }
    return 0;
}

// Every change of target closes an open log file; choosing the current target changes nothing.
bool select_target(debug_target_fn target) {
    // Returning false lets debug_to_mono keep the display's contents when mono is chosen again.
    if (target == g_target) return false;
    debug_close_log();
    g_target = target;
    return true;
}

} // namespace

int debug_printf(const char* format, ...) {
    if (!g_target) return -1;
    char text[FORMAT_SIZE];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return g_target(text);
}

int debug_puts(const char* text) {
    if (!g_target) return -1;
    return g_target(text ? text : "");
}

void debug_to_log(const char* file_name, const char* mode) {
    // This bypasses select_target, so choosing the log again reopens the file even when it is
    // already the target.
    if (!file_name || !mode || (mode[0] != 'w' && mode[0] != 'a') || mode[1] != 't') return;
    debug_close_log();
    g_log = host_fopen(file_name, mode);
    g_target = log_target;
}

void debug_to_console() { select_target(console_target); }

void debug_to_mono() {
    // The display and cursor are reset only when mono is newly chosen.
    if (!select_target(mono_target)) return;
    blank_cells(0, DEBUG_MONO_ROWS * DEBUG_MONO_COLUMNS);
    g_column = 0;
    g_row = 0;
}

void debug_to_window() { select_target(window_target); }

void debug_to_function(debug_target_fn function) { select_target(function); }

void debug_from_environment() {
    const char* value = getenv("DEBUGACTIVE");
    if (!value) return;
    // The environment string is lower-cased on a copy, so "MONO" matches; an unknown value or a
    // failed copy changes nothing.
    char* copy = heap_strdup(value);
    if (!copy) return;
    for (char* p = copy; *p; p++)
        if (*p >= 'A' && *p <= 'Z') *p = char(*p + 32);
    if (!strcmp(copy, "mono"))
        debug_to_mono();
    else if (!strcmp(copy, "log"))
        debug_to_log("debug.log", "wt");
    else if (!strcmp(copy, "screen"))
        debug_to_console();
    else if (!strcmp(copy, "tyv"))
        debug_to_window();
    heap_free(copy);
}

// Runs at every change of target and at process exit.
void debug_close_log() {
    if (!g_log) return;
    fclose(g_log);
    g_log = nullptr;
}

void debug_set_window_output(debug_target_fn output) { g_window_output = output; }

void debug_mono_state(const uint8_t** cells, int* column, int* row) {
    // Each out-pointer is optional; a null one is skipped.
    if (cells) *cells = g_cells;
    if (column) *column = g_column;
    if (row) *row = g_row;
}
