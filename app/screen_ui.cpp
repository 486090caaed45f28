// The screen implementation of the install seam: messages, the cancel question and the
// Retry/Cancel choice after a failure of the copy in the window library's dialogs, the
// progress bar as the status bar widget, and the interrupts that end a run on the screen as
// Escape would.
#include "app/screen_ui.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/console_ui.h"
#include "app/focus_ring.h"
#include "app/install_panel.h"
#include "platform/host.h"
#include "ui/widget.h"
#include "ui/window.h"
#include "wm/dialog.h"
#include "wm/input.h"
#include "wm/input_record.h"
#include "wm/mouse.h"

namespace {

bool g_script_ended = false;
host_interrupt_flag g_interrupted = 0;

void on_interrupt() { g_interrupted = 1; }

// Runs on every look at the input: after an interrupt the screen shown gets Escape, so that
// the panel quits, a message closes and the copy under way asks its question (answered with
// yes below). One Escape at a time, so that the queue never fills.
void escape_after_interrupt() {
    if (g_interrupted && input_queue_count() == 0) input_queue_event(KEY_ESCAPE);
}

// A used-up script ends the run as an interrupt does: the copy is asked to stop. A program
// that still does not finish long after that is ended here.
void script_ended(int stuck) {
    g_script_ended = true;
    if (!stuck) return;
    fprintf(stderr, "The installer did not finish after its input script ended; stopping.\n");
    exit(INPUT_SCRIPT_ENDED_STATUS);
}

// The text of the message or question on the screen, null while none is open.
const char* g_dialog_text;

// Beside each picture a script dumps, what a person reads off the screen in words, one
// "what: value" a line: the install panel's selected type and drive lines and its folder text
// while it is open, the message or question shown (its lines joined by " / "), and the control
// that has the keyboard focus. "panel.bmp" gets "panel.state"; the tests check the screens by
// it.
void write_screen_state(const char* picture) {
    char path[HOST_PATH_MAX];
    snprintf(path, sizeof path, "%s", picture);
    char* name = strrchr(path, '\\');
    char* extension = strrchr(name ? name : path, '.');
    if (extension) *extension = 0;
    if (strlen(path) + sizeof ".state" > sizeof path) return;
    strcat(path, ".state");
    FILE* file = host_fopen(path, "wt");
    if (!file) return;
    if (const char* type = install_panel_type_text()) fprintf(file, "type: %s\n", type);
    if (const char* drive = install_panel_drive_text()) fprintf(file, "drive: %s\n", drive);
    if (install_panel_is_open()) fprintf(file, "folder: %s\n", install_panel_folder());
    if (g_dialog_text) {
        fputs("dialog: ", file);
        for (const char* c = g_dialog_text; *c; c++) {
            if (*c == '\n') fputs(" / ", file);
            else fputc(*c, file);
        }
        fputc('\n', file);
    }
    if (const char* focus = focus_current_name()) fprintf(file, "focus: %s\n", focus);
    fclose(file);
}

// Without a screen to show it on, or on the headless display when no script can answer, the
// message goes to standard error.
void show_message(int x, int y, uint32_t style, const char* text) {
    g_dialog_text = text;
    int shown = input_can_come() ? dialog_message(text, x, y, int32_t(style)) : -1;
    g_dialog_text = nullptr;
    if (shown < 0) fprintf(stderr, "%s\n", text);
}

int ask_yes_no(int x, int y, uint32_t style, const char* text) {
    // After an interrupt the answer is yes without asking.
    if (!g_interrupted && input_can_come()) {
        g_dialog_text = text;
        int answer = dialog_yes_no(text, x, y, int32_t(style));
        g_dialog_text = nullptr;
        if (answer >= 0) return answer;
    }
    // Nobody can answer: the user asked to stop, or the script that stood for them ended.
    fprintf(stderr, "%s yes\n", text);
    return 1;
}

// A failure of the copy on the screen: Retry or Cancel. After an interrupt, or when nobody can
// answer, the installation is cancelled and rolled back.
int ask_retry(int x, int y, uint32_t style, const char* text) {
    if (!g_interrupted && input_can_come()) {
        g_dialog_text = text;
        int answer = dialog_retry_cancel(text, x, y, int32_t(style));
        g_dialog_text = nullptr;
        if (answer >= 0) return answer;
    }
    fprintf(stderr, "%s\nCancel\n", text);
    return 0;
}

int poll_input() { return input_poll(); }  // the copy looks once a block and never waits
int pointer_hidden() { return mouse_is_hidden(); }
void pointer_show() { mouse_show(); }
void pointer_hide() { mouse_hide(); }

// The bar is placed where the status bar widget puts it by default: centred, 50 pixels above
// the bottom of the current window. Pictures that cannot be loaded leave the bar inactive (the
// widget says so on the debug output) and the copy goes on without it.
int progress_create(const char* empty_image, const char* full_image) {
    status_bar_create(window_current_id(), "Progress", full_image, empty_image, -1, -1);
    return 1;
}
void progress_set(double shown, double target) {
    status_bar_set("Progress", shown, target, __FILE__, __LINE__);
}
void progress_remove() { status_bar_free(); }

} // namespace

const install_ui screen_ui = {
    show_message,
    ask_yes_no,
    ask_retry,
    poll_input,
    pointer_hidden,
    pointer_show,
    pointer_hide,
    progress_create,
    progress_set,
    progress_remove,
    install_panel_type,
    install_panel_drive,
    install_panel_folder,
};

void screen_ui_start() {
    g_script_ended = false;
    input_play_set_end_hook(script_ended);
    input_play_set_dump_hook(write_screen_state);
}

bool screen_ui_script_ended() { return g_script_ended; }

void screen_ui_catch_interrupts(bool on) {
    g_interrupted = 0;
    host_on_interrupt(on ? on_interrupt : nullptr);
    if (on) idle_task_add(escape_after_interrupt);
    else idle_task_remove(escape_after_interrupt);
}

bool screen_ui_interrupted() { return g_interrupted != 0; }
