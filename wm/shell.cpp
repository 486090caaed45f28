// The application shell: start-up of the process and the window procedure over the display
// service's events. One instance per process; everything runs on the main thread.
#include "wm/shell.h"

#include <cstdio>
#include <cstring>

#include "platform/host_fault.h"
#include "platform/input_codes.h"
#include "wm/input_record.h"
#include "wm/video.h"
#include "wm/wm.h"

namespace {

// The start-up lock handle (-1 when none is held), the active flag, and the two hooks the input
// layer installs.
struct shell_state {
    int startup_lock;
    int active;
    shell_input_fn input;
    shell_activate_fn activate;
};

// The program starts in the foreground as far as it knows.
shell_state g_shell = {-1, 1, nullptr, nullptr};

// Runs on abnormal termination once shell_entry has registered it through host_on_fault.
void crash_handler() { wm_exit(); }

void hand_to_input(const display_event* event) {
    if (g_shell.input) g_shell.input(event);
}

// Comparison of an option's text without regard to letter case.
bool same_text(const char* a, const char* b) {
    // Folds only ASCII capitals; the loop stops at the first end, and the final test makes a
    // string that is a prefix of the other count as different.
    for (; *a && *b; a++, b++) {
        char x = *a >= 'A' && *a <= 'Z' ? char(*a - 'A' + 'a') : *a;
        char y = *b >= 'A' && *b <= 'Z' ? char(*b - 'A' + 'a') : *b;
        if (x != y) return false;
    }
    return *a == *b;
}

// The value of "/NAME=value" (or "-NAME=value", NAME in any letter case), or null.
const char* option_value(const char* option, const char* name) {
    if (!option || (option[0] != '-' && option[0] != '/')) return nullptr;
    size_t length = strlen(name);
    char head[16];
    // The name must fit `head` with its terminator and be followed at once by '='. For
    // "/PLAY=setup.txt" and "play": length 4, option[5] is '=', "PLAY" matches, and the result
    // points at "setup.txt".
    if (length >= sizeof head || strlen(option) < length + 2 || option[1 + length] != '=') return nullptr;
    memcpy(head, option + 1, length);
    head[length] = 0;
    return same_text(head, name) ? option + 2 + length : nullptr;
}

} // namespace

int shell_select_recorded_input(int argument_count, char** argument_vector, char* error,
                                size_t error_size) {
    const char* play = nullptr;
    const char* record = nullptr;
    // Later arguments win: with two /play= options the last one is used.
    for (int i = 1; i < argument_count; i++) {
        if (const char* value = option_value(argument_vector[i], "play")) play = value;
        if (const char* value = option_value(argument_vector[i], "record")) record = value;
    }
    // Without either option any earlier configuration is cleared, so recorded input stays off.
    if (!play && !record) {
        input_record_clear();
        return 0;
    }
    return input_record_configure(play, record, error, error_size);
}

int shell_select_display(int argument_count, char** argument_vector) {
    int kind = DISPLAY_AUTO;
    int flags = 0;
    int result = 0;
    for (int i = 1; i < argument_count; i++) {
        const char* option = argument_vector[i];
        if (!option || (option[0] != '-' && option[0] != '/')) continue;
        if (same_text(option + 1, "window")) {
            flags |= DISPLAY_WINDOWED;
        } else if (strncmp(option + 1, "video=", 6) == 0) {
            const char* value = option + 7;
            if (same_text(value, "sdl"))
                kind = DISPLAY_SDL;
            else if (same_text(value, "headless"))
                kind = DISPLAY_HEADLESS;
            else
                result = -1;
        }
    }
    // Called even when the result is -1, so the display service still receives the valid options
    // found.
    display_select(kind, flags);
    return result;
}

int shell_start_display() { return display_start(); }

int shell_version_accepted(const host_version* version) {
    // Win32s is refused whatever its version; NT needs major version 4 or above; any other
    // platform passes.
    if (version->platform == HOST_PLATFORM_WIN32S) return 0;
    if (version->platform == HOST_PLATFORM_NT && version->major < 4) return 0;
    return 1;
}

void shell_release_startup_lock() {
    if (g_shell.startup_lock < 0) return;
    host_lock_release(g_shell.startup_lock);
    g_shell.startup_lock = -1;
}

int shell_entry(int argument_count, char** argument_vector, shell_main_fn main_routine) {
    // The lock is taken first, and every later refusal below releases it before returning.
    int lock = host_lock_create("TYV95MUTEX");
    if (lock < 0) return SHELL_REFUSED;
    g_shell.startup_lock = lock;
    // The window system draws its own pointer.
    display_set_platform_pointer(0);
    if (shell_select_display(argument_count, argument_vector) != 0) {
        fprintf(stderr, "Unknown display: use /video=sdl or /video=headless.\n");
        shell_release_startup_lock();
        return 1;
    }
    // A script is checked before anything runs: a line it does not understand stops here.
    char error[320];
    if (shell_select_recorded_input(argument_count, argument_vector, error, sizeof error) != 0) {
        fprintf(stderr, "%s\n", error);
        shell_release_startup_lock();
        return 1;
    }
    host_version version;
    host_get_version(&version);
    if (!shell_version_accepted(&version)) {
        host_message_box("Wrong Windows Version",
                         "This program requires Windows 95 or Windows NT version 4.0 or greater.");
        shell_release_startup_lock();
        return SHELL_REFUSED;
    }
    // Installed only after all checks have passed, so an early return leaves wm_exit unregistered.
    host_on_fault(crash_handler);
    g_shell.active = 1;
    return main_routine(argument_count, argument_vector);
}

int shell_is_active() { return g_shell.active; }
void shell_set_active(int active) { g_shell.active = active ? 1 : 0; }

void shell_window_procedure(const display_event* event) {
    switch (event->type) {
    case DISPLAY_EVENT_REPAINT: {
        Rect area = {event->left, event->top, event->right, event->bottom};
        wm_refresh_screen(&area);
        break;
    }
    case DISPLAY_EVENT_ACTIVATE:
        // The flag is set before the hook runs, so the hook and the refresh both see the new
        // state; the full refresh redraws what was dropped while inactive.
        g_shell.active = event->down ? 1 : 0;
        if (g_shell.activate) g_shell.activate(g_shell.active);
        if (g_shell.active) {
            Rect screen = video_screen_rect();
            wm_refresh_screen(&screen);
        }
        break;
    case DISPLAY_EVENT_CLOSE: {
        // A copy keeps the event's remaining fields; only type, code and the down flag are
        // replaced, and down then up are sent so the input layer sees a whole key press.
        display_event key = *event;
        key.type = DISPLAY_EVENT_KEY;
        key.code = SCAN_ESCAPE;
        key.down = 1;
        hand_to_input(&key);
        key.down = 0;
        hand_to_input(&key);
        break;
    }
    case DISPLAY_EVENT_KEY:
    case DISPLAY_EVENT_POINTER_MOVE:
    case DISPLAY_EVENT_POINTER_BUTTON:
    case DISPLAY_EVENT_POINTER_FRAME:
        hand_to_input(event);
        break;
    default:
        break;
    }
}

void shell_pump_messages() {
    // Pump first so the queue holds all pending events, drain it completely, then present once for
    // everything the handlers drew.
    display_pump();
    display_event event;
    while (display_next_event(&event)) shell_window_procedure(&event);
    display_present();
}

// Passing null disconnects the handler; events are then dropped.
void shell_set_input_handler(shell_input_fn handler) { g_shell.input = handler; }
void shell_set_activate_handler(shell_activate_fn handler) { g_shell.activate = handler; }
