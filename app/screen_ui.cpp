// The screen implementation of the install seam. The panel's choices are the install panel's;
// the progress bar stays with the console's until the installing screen brings its own.
#include "app/screen_ui.h"

#include <cstdio>
#include <cstdlib>

#include "app/console_ui.h"
#include "app/install_panel.h"
#include "wm/dialog.h"
#include "wm/input.h"
#include "wm/input_record.h"
#include "wm/mouse.h"

namespace {

bool g_script_ended = false;

// A used-up script ends the run as an interrupt does: the copy is asked to stop. A program
// that still does not finish long after that is ended here.
void script_ended(int stuck) {
    g_script_ended = true;
    if (!stuck) return;
    fprintf(stderr, "The installer did not finish after its input script ended; stopping.\n");
    exit(INPUT_SCRIPT_ENDED_STATUS);
}

// Without a screen to show it on, or on the headless display when no script can answer, the
// message goes to standard error.
void show_message(int x, int y, uint32_t style, const char* text) {
    if (!input_can_come() || dialog_message(text, x, y, int32_t(style)) < 0) fprintf(stderr, "%s\n", text);
}

int ask_yes_no(int x, int y, uint32_t style, const char* text) {
    if (input_can_come()) {
        int answer = dialog_yes_no(text, x, y, int32_t(style));
        if (answer >= 0) return answer;
    }
    // Nobody can answer: the user asked to stop, or the script that stood for them ended.
    fprintf(stderr, "%s yes\n", text);
    return 1;
}

int poll_input() { return input_get(); }
int pointer_hidden() { return mouse_is_hidden(); }
void pointer_show() { mouse_show(); }
void pointer_hide() { mouse_hide(); }

} // namespace

const install_ui screen_ui = {
    show_message,
    ask_yes_no,
    poll_input,
    pointer_hidden,
    pointer_show,
    pointer_hide,
    console_ui.progress_create,
    console_ui.progress_set,
    console_ui.progress_remove,
    install_panel_type,
    install_panel_drive,
    install_panel_folder,
};

void screen_ui_start() {
    g_script_ended = false;
    input_play_set_end_hook(script_ended);
}

bool screen_ui_script_ended() { return g_script_ended; }
