// The installing screen and the completion screen: the second and third stages of the install
// sequence. The installing screen puts its background up and runs the installation (the copy
// with its progress bar, registry, shortcuts, uninstaller, or the roll-back of a cancel); the
// completion screen shows the closing message on a translucent panel with an OK button.
#include <cstdio>

#include "app/install_ui.h"
#include "app/installation.h"
#include "app/focus_ring.h"
#include "app/screen_drawing.h"
#include "app/screens.h"
#include "app/settings.h"
#include "app/install_session.h"
#include "db/debug.h"
#include "db/font.h"
#include "ui/window.h"
#include "ui/window_button.h"
#include "wm/input.h"
#include "wm/wm.h"

namespace {

constexpr int32_t DONE_WINDOW_FLAGS = WF_ON_TOP;
constexpr int32_t MESSAGE_SIZE = 1024;
constexpr int OK_VALUE = 0;

} // namespace

void installing_background(const install_session* session) {
    const char* background = nullptr;
    if (settings_get_string(session->settings, "Installing", "Background", &background)) {
        debug_printf("Loading screen, %s ...\n", background);
        // An empty name leaves the screen as it is.
        if (*background) window_show_background(background, nullptr);
    }
}

int installing_screen(install_session* session) {
    session->status = SCREEN_RUNNING;
    installing_background(session);
    // The same installation the unattended mode runs; the seam draws its progress bar here.
    return perform_installation(session);
}

bool completion_panel_open(install_session* session) {
    session->status = SCREEN_RUNNING;
    screen_buttons_attach(session);
    const sorted_dict* settings = session->settings;
    int32_t x = (window_width() - 1 - DONE_WIDTH) / 2;
    int32_t y = (window_height() - 1 - DONE_HEIGHT) / 2;

    const char* background = "";
    settings_get_string(settings, "AllDone", "Background", &background);
    if (background && *background) {
        debug_printf("Displaying screen, %s ...\n", background);
        window_show_background(background, nullptr);
    }
    int32_t translucency = 60;
    settings_get_int(settings, "AllDone", "Translucency", &translucency);
    if (!translucent_panel("Finished", x, y, DONE_WIDTH, DONE_HEIGHT, translucency * 0.01,
                           DONE_WINDOW_FLAGS))
        return false;
    window_push("Finished");
    screen_colors colours = screen_colors_load(session->settings);
    focus_ring_reset(colours.focus);

    const char* label = get_message_text("ButtonOK");
    int32_t button_height = font_line_height() + 7;
    int32_t button_width = font_text_width(label) + 45;
    int32_t button_x = DONE_WIDTH - button_width - 10, button_y = DONE_HEIGHT - button_height - 10;
    bevel_button("OK", button_x, button_y, button_width, button_height, 0, DONE_WIDTH);
    button_set_proc("OK", screen_button_handler, OK_VALUE);
    button_set_label("OK", label);
    focus_add("OK", button_x - 1, button_y - 1, button_width + 1, button_height + 1, screen_button_key);

    char message[MESSAGE_SIZE] = "";
    const char* text = "";
    settings_get_string(settings, "AllDone", "Message", &text);
    snprintf(message, sizeof message, "%s", text ? text : "");
    expand_newlines(message, MESSAGE_SIZE - 1);
    window_print_box(window_current_id(), message, DONE_MESSAGE_WIDTH, DONE_MESSAGE_HEIGHT, 10, 10,
                     int32_t(colours.text) | TEXT_STYLE_DEFAULT, ALIGN_LEFT);
    window_refresh();
    return true;
}

int completion_screen(install_session* session) {
    if (!completion_panel_open(session)) return SCREEN_RUNNING;
    while (session->status == SCREEN_RUNNING) {
        int key = input_get();
        if (key == KEY_ESCAPE) session->status = SCREEN_ADVANCE;
        focus_dispatch(key);
    }
    // The panel stays on the screen until the window system is taken down.
    focus_clear();
    return session->status;
}
