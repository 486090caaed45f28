// The installer's start and stop of the window system. The texts come from the settings
// file, so their printf conversions are checked against the numbers passed.
#include "app/screen_start.h"

#include <cstdio>

#include "app/message_format.h"
#include "app/screen_ui.h"
#include "app/settings.h"
#include "wm/shell.h"
#include "wm/wm.h"

const char* screen_start_message_key(int code) {
    static const char* const KEYS[] = {"ErrInitVideo", "ErrInitMem", "ErrInitFont",
                                       "ErrInitTwice", "ErrInitInit", "ErrInitBig"};
    if (code == WM_OK || code == WM_ERR_ABORTED) return nullptr;
    if (code >= 1 && code <= 6) return KEYS[code - 1];
    return "ErrInitUnknown";
}

int screen_start() {
    if (shell_start_display() != 0) {
        fprintf(stderr, "No display could be opened here; to install without a screen, use /silent.\n");
        return 1;
    }
    const video_mode& mode = video_modes[VIDEO_MODE_640X480];
    screen_ui_start();
    int code = wm_init(mode.set_up, WM_INIT_BACK_BUFFER);
    if (code == WM_OK) {
        // Messages, the cancel question and Escape polling go through the screen from now on.
        install_ui_set(&screen_ui);
        return SCREEN_SYSTEM_RUNNING;
    }
    wm_exit();
    const char* key = screen_start_message_key(code);
    if (!key) return 1;
    char text[100];
    if (code == WM_ERR_VIDEO)
        format_checked(text, sizeof text, get_message_text(key), "ii", mode.width, mode.height);
    else if (code >= 1 && code <= 6)
        snprintf(text, sizeof text, "%s", get_message_text(key));
    else
        format_checked(text, sizeof text, get_message_text(key), "i", code);
    wm_error_box(text);
    return 1;
}

void screen_stop() {
    if (install_ui_current() == &screen_ui) install_ui_set(nullptr);
    wm_exit();
}
