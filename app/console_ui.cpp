// Console implementation of the install seam.
#include "app/console_ui.h"

#include <cstdio>

#include "platform/host.h"

namespace {

// Set by console_ui_request_cancel, possibly inside a signal handler, and never cleared, so every
// later poll sees Escape.
host_interrupt_flag g_cancel = 0;
// Counts show_message and ask_retry calls; console_ui_notice does not add to it.
int g_messages = 0;
int g_given_up = 0;
bool g_pointer_hidden = false;
bool g_show_progress = true;
// -1 while no progress line is on screen; otherwise the percent last drawn, with the cursor still
// on that line. Every other output first writes a line feed so it does not overwrite the bar.
int g_last_percent = -1;

// -1 until console_ui_choose gives the panel's choices.
int g_type_line = -1;
int g_drive_line = 0;
char g_folder[260] = "";

void print_message(const char* text) {
    if (g_last_percent >= 0) fputc('\n', stderr); // leave the progress line intact
    g_last_percent = -1;
    fprintf(stderr, "%s\n", text);
}

void show_message(int, int, uint32_t, const char* text) {
    g_messages++;
    print_message(text);
}

// Always answers yes and prints the question with " yes" after it, so the log on standard error
// shows what was decided.
int ask_yes_no(int, int, uint32_t, const char* text) {
    fprintf(stderr, "%s%s yes\n", g_last_percent >= 0 ? "\n" : "", text);
    g_last_percent = -1;
    return 1;
}

// Nobody is there to mend a failure: the installation is cancelled and rolled back.
int ask_retry(int, int, uint32_t, const char* text) {
    g_messages++;
    g_given_up++;
    fprintf(stderr, "%s%s\nCancel\n", g_last_percent >= 0 ? "\n" : "", text);
    g_last_percent = -1;
    return 0;
}

int poll_input() { return g_cancel ? KEY_ESCAPE : -1; }
int pointer_hidden() { return g_pointer_hidden; }
void pointer_show() { g_pointer_hidden = false; }
void pointer_hide() { g_pointer_hidden = true; }

int progress_create(const char*, const char*) {
    g_last_percent = -1;
    return 1;
}

// Redraws the bar only when the whole percentage changes, so that the copy is not slowed.
void progress_set(double, double target) {
    if (!g_show_progress) return;
    if (target < 0) target = 0;
    if (target > 1) target = 1;
    int percent = int(target * 100);
    if (percent == g_last_percent) return;
    g_last_percent = percent;
    char bar[41];
    for (int i = 0; i < 40; i++) bar[i] = i < percent * 40 / 100 ? '#' : '.';
    bar[40] = 0;
    fprintf(stderr, "\r[%s] %3d%%", bar, percent);
    fflush(stderr);
}

// Ends the bar's line so that later text starts on a line of its own.
void progress_remove() {
    if (g_last_percent >= 0) fputc('\n', stderr);
    g_last_percent = -1;
}

int panel_type() { return g_type_line; }
int panel_drive() { return g_drive_line; }
const char* panel_folder() { return g_folder; }

} // namespace

// Aggregate initialisation fills the members in declaration order, so these pointers must stay in
// the order of install_ui's members.
const install_ui console_ui = {
    show_message,   ask_yes_no,      ask_retry,    poll_input,      pointer_hidden,
    pointer_show,   pointer_hide,    progress_create, progress_set, progress_remove,
    panel_type,     panel_drive,     panel_folder,
};

void console_ui_choose(int type_line, int drive_line, const char* folder) {
    g_type_line = type_line;
    g_drive_line = drive_line;
    // A null folder is stored as "", and a longer one is cut at 259 characters.
    snprintf(g_folder, sizeof g_folder, "%s", folder ? folder : "");
}

void console_ui_request_cancel() { g_cancel = 1; }
bool console_ui_cancel_requested() { return g_cancel != 0; }
int console_ui_message_count() { return g_messages; }

void console_ui_notice(const char* text) { print_message(text); }
int console_ui_failures_given_up() { return g_given_up; }
void console_ui_show_progress(bool show) { g_show_progress = show; }
