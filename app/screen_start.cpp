// The installer's start and stop of the window system: the display chosen on the command
// line, then the managed-window layer in the 640 x 480 mode with a back buffer, which shows
// the start-up messages itself. Once the screen runs, the install seam goes through it.
#include "app/screen_start.h"

#include <cstdio>

#include "app/message_format.h"
#include "app/screen_ui.h"
#include "app/settings.h"
#include "ui/window.h"
#include "wm/shell.h"
#include "wm/wm.h"

int screen_start(const sorted_dict* settings) {
    if (shell_start_display() != 0) {
        // The product's own words for a screen that cannot be had, when its settings have them.
        const char* text = nullptr;
        char message[256];
        if (settings_get_string(settings, "Strings", "ErrInitVideo", &text) && text && *text &&
            format_checked(message, sizeof message, text, "ii", 640, 480) >= 0)
            fprintf(stderr, "%s\n", message);
        else
            fprintf(stderr, "No display could be opened here; to install without a screen, use /silent.\n");
        return 1;
    }
    screen_ui_start();
    if (window_system_init(WINDOW_MODE_640X480, WM_INIT_BACK_BUFFER) != 0) return 1;
    // Messages, the cancel question and Escape polling go through the screen from now on.
    install_ui_set(&screen_ui);
    return SCREEN_SYSTEM_RUNNING;
}

void screen_stop() {
    if (install_ui_current() == &screen_ui) install_ui_set(nullptr);
    window_system_exit();
}
