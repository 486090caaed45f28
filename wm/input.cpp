// The event loop (see input.h): the event queue, the passes of input_get and input_process,
// the handling of the display's keyboard and pointer events, activation, and the hooks the
// window manager calls. Idle tasks and time are in input_time.cpp, the pause and the screen
// dump in input_pause.cpp.
#include "wm/input.h"

#include "platform/display.h"
#include "wm/button.h"
#include "wm/input_internal.h"
#include "wm/input_record.h"
#include "wm/keyboard.h"
#include "wm/mouse.h"
#include "wm/shell.h"
#include "wm/wm.h"
#include "wm/wm_hooks.h"

input_state g_input;

namespace {

struct queued_event {
    int code;
    int32_t x, y;
};

struct event_queue {
    queued_event entries[INPUT_QUEUE_SIZE];
    int read = -1;  // -1 when empty
    int write = 0;
};

event_queue g_queue;
int32_t g_event_x = -1, g_event_y = -1;

void queue_reset() {
    g_queue.read = -1;
    g_queue.write = 0;
}

int queue_take(queued_event* out) {
    if (g_queue.read < 0) return -1;
    *out = g_queue.entries[g_queue.read];
    g_queue.read = (g_queue.read + 1) % INPUT_QUEUE_SIZE;
    if (g_queue.read == g_queue.write) queue_reset();
    return 0;
}

// The shell's input handler: keys to the keyboard, pointer reports to the pointer. The platform
// pointer is hidden only while it is over the frame.
void on_display_event(const display_event* event) {
    if (!input_recorder_filter(event)) return;
    g_input.arrived++;
    switch (event->type) {
    case DISPLAY_EVENT_KEY:
        kb_key_event(uint8_t(event->code), event->down);
        return;
    case DISPLAY_EVENT_POINTER_MOVE:
    case DISPLAY_EVENT_POINTER_BUTTON:
    case DISPLAY_EVENT_POINTER_FRAME:
        mouse_platform_move(event->x, event->y);
        // The pointer takes the display's button bits as they are; it keeps left and right.
        mouse_platform_buttons(event->buttons);
        if (event->inside != g_input.platform_pointer_hidden) {
            g_input.platform_pointer_hidden = event->inside;
            display_set_platform_pointer(event->inside ? 0 : 1);
        }
        return;
    default:
        return;
    }
}

void on_activate(int active) { input_set_active(active); }

// The pointer's part of the window search: from the top window down, until a window reports
// the pointer over it or a modal window has been offered the pointer. A modal window stops
// the search while hidden too: the windows below it stay out of reach until it is gone.
int offer_pointer_to_buttons() {
    int32_t code = -1;
    for (int depth = wm_window_count() - 1; depth >= 1; depth--) {
        if (depth >= wm_window_count()) continue;  // a callback destroyed windows
        Window* window = wm_window_at_depth(depth);
        if (!window) continue;
        bool modal = (window->flags & WF_MODAL) != 0;
        if (buttons_process(window, &code) == 0) break;
        if (modal) break;
    }
    return code;
}

// Steps c to e of a pass: buttons or keyboard, then the queue (or the pause and dump keys).
void gather() {
    if (!g_input.paused && !g_input.idle_suspended) input_run_idle_tasks();
    mouse_poll();
    int code = offer_pointer_to_buttons();
    if (code == -1) code = kb_get_key();
    if (code == -1) return;
    if (code == g_input.pause_key) {
        input_pause();
    } else if (code == g_input.dump_key) {
        screen_dump();
    } else {
        input_queue_event(code);
    }
}

// The kind of round kb_wait_key makes: -1 once no key can come any more. Between rounds that
// bring nothing a real clock lets the thread sleep until the platform reports something.
int keyboard_pump() {
    int before = g_input.arrived;
    input_pump();
    if (input_play_ended()) return -1;
    if (!display_capabilities()->person_input && !input_playing()) return -1;
    if (g_input.arrived == before) input_rest(INPUT_UNTIMED_WAIT);
    return 0;
}

void wait_until_active() {
    if (g_input.activate_hook) g_input.activate_hook(0);
    while (!shell_is_active() && !input_play_ended()) {
        input_pump();
        if (g_input.idle_hook) g_input.idle_hook();
        // A real clock lets the thread sleep until the platform reports something (the focus
        // coming back), or a moment when an idle hook wants calling; a virtual one moved in
        // input_pump already.
        if (!shell_is_active() && !display_capabilities()->virtual_clock)
            display_wait_event(g_input.idle_hook ? 10 : INPUT_UNTIMED_WAIT);
    }
    if (g_input.activate_hook) g_input.activate_hook(1);
}

// Background work and a pointer reading while a window is dragged; the thread sleeps between
// readings that bring nothing.
void drag_poll() {
    int before = g_input.arrived;
    input_pump();
    if (!g_input.idle_suspended) input_run_idle_tasks();
    mouse_poll();
    if (g_input.arrived == before) input_rest(TIME_NEVER);
}

// One pass: the player, the platform's messages, idle tasks, pointer, buttons, keyboard, and
// the oldest code of the queue. `wait_for_foreground`: in the background, wait there until the
// program is in front again (a screen's loop); the copy's look never waits and goes on while
// the screen copies are dropped (the shell repaints everything on return).
int input_pass(bool wait_for_foreground) {
    input_pump();
    if (input_play_ended()) {
        input_script_ended_look();
        return KEY_ESCAPE;
    }
    if (wait_for_foreground && !shell_is_active()) wait_until_active();
    gather();
    queued_event event;
    if (queue_take(&event) == 0) {
        g_event_x = event.x;
        g_event_y = event.y;
        return g_input.menu_hook ? g_input.menu_hook(event.code) : event.code;
    }
    if (mouse_buttons() & (MOUSE_PRESSED | MOUSE_RELEASED)) {
        mouse_position(&g_event_x, &g_event_y);
        return INPUT_MOUSE;
    }
    return INPUT_NONE;
}

int pointer_rect(Rect* out) {
    if (!mouse_is_initialised() || mouse_is_hidden()) return 0;
    mouse_rect(out);
    return 1;
}

} // namespace

void input_pump() {
    int before = g_input.arrived;
    input_player_step();
    shell_pump_messages();
    int waiting = kb_keys_waiting();
    kb_repeat_tick(time_now());
    if (kb_keys_waiting() != waiting) g_input.arrived++;
    // A virtual clock moves when the program looks for input and finds none.
    if (g_input.arrived == before && display_capabilities()->virtual_clock) display_wait(1);
}

const wm_hooks* input_wm_hooks() {
    static const wm_hooks HOOKS = {
        pointer_rect, mouse_draw,    mouse_buttons, mouse_position, buttons_paint,
        buttons_free, nullptr,       input_init,    input_exit,     drag_poll,
        nullptr,
    };
    return &HOOKS;
}

int input_init(int32_t flag) {
    (void)flag;  // kept for callers that pass the window manager's bit; nothing reads it
    kb_set_clock(time_now);
    kb_set_pump(keyboard_pump);
    kb_start(uint8_t(display_lock_state() & (LOCK_NUM | LOCK_CAPS | LOCK_SCROLL)));
    if (mouse_init() != 0) {
        kb_stop();
        return -1;
    }
    input_idle_reset();
    queue_reset();
    g_event_x = g_event_y = -1;
    g_input.paused = false;
    g_input.idle_suspended = false;
    g_input.wake_set = false;
    g_input.untimed = false;
    g_input.pause_key = INPUT_DEFAULT_PAUSE_KEY;
    g_input.pause_routine = input_default_pause;
    g_input.dump_key = INPUT_DEFAULT_DUMP_KEY;
    g_input.dump_routine = nullptr;
    // The window system draws its own pointer over the frame.
    g_input.platform_pointer_hidden = 1;
    display_set_platform_pointer(0);
    buttons_reset();
    shell_set_input_handler(on_display_event);
    shell_set_activate_handler(on_activate);
    g_input.initialised = true;
    if (input_recorder_begin() != 0) {
        input_exit();
        return -1;
    }
    return 0;
}

void input_exit() {
    if (!g_input.initialised) return;
    input_recorder_end();
    shell_set_input_handler(nullptr);
    shell_set_activate_handler(nullptr);
    mouse_exit();
    kb_stop();
    kb_set_pump(nullptr);
    input_idle_reset();
    buttons_reset();
    queue_reset();
    g_input.initialised = false;
}

int input_is_initialised() { return g_input.initialised ? 1 : 0; }

int input_get() {
    int code = input_pass(true);
    // Nothing to hand out: sleep until input or a timed thing wakes the loop. What woke it is
    // taken by the next call, so that the screen sees INPUT_NONE between inputs that came at
    // different times, as it did while the loop looked over and over.
    if (code == INPUT_NONE) input_rest(TIME_NEVER);
    return code;
}

int input_poll() { return input_pass(false); }

void input_wake_at(uint32_t time) {
    g_input.wake_reported = true;
    if (!g_input.wake_set || int32_t(time - g_input.wake_time) < 0) g_input.wake_time = time;
    g_input.wake_set = true;
}

void input_wake_not_needed() { g_input.wake_reported = true; }

uint32_t input_next_wake() {
    uint32_t now = time_now();
    uint32_t timeout = TIME_NEVER;
    if (g_input.untimed) timeout = INPUT_UNTIMED_WAIT;
    if (g_input.wake_set) {
        int32_t left = int32_t(g_input.wake_time - now);
        uint32_t wait = left > 0 ? uint32_t(left) : 0;
        if (wait < timeout) timeout = wait;
    }
    uint32_t repeat = kb_repeat_wait(now);
    return repeat < timeout ? repeat : timeout;
}

void input_rest(uint32_t longest) {
    uint32_t timeout = input_next_wake();
    if (longest < timeout) timeout = longest;
    // The reports are used up: whoever still needs a pass says so again on the next one.
    g_input.wake_set = false;
    g_input.untimed = false;
    // A virtual clock does not sleep: it moves 1 ms per empty look (input_pump), as it always has.
    if (display_capabilities()->virtual_clock) return;
    // Keys still in the ring are taken one a pass: the next pass is due at once.
    if (timeout == 0 || kb_keys_waiting() > 0) return;
    display_present();
    display_wait_event(timeout);
}

void input_process() {
    input_pump();
    gather();
}

void input_event_position(int32_t* x, int32_t* y) {
    if (x) *x = g_event_x;
    if (y) *y = g_event_y;
}

void input_flush() { queue_reset(); }

int input_queue_event(int code) {
    if (g_queue.read == g_queue.write) return -1;  // full
    queued_event& entry = g_queue.entries[g_queue.write];
    entry.code = code;
    mouse_position(&entry.x, &entry.y);
    if (g_queue.read < 0) g_queue.read = g_queue.write;
    g_queue.write = (g_queue.write + 1) % INPUT_QUEUE_SIZE;
    return 0;
}

int input_queue_count() {
    if (g_queue.read < 0) return 0;
    int count = (g_queue.write - g_queue.read + INPUT_QUEUE_SIZE) % INPUT_QUEUE_SIZE;
    return count == 0 ? INPUT_QUEUE_SIZE : count;
}

void input_set_pause_key(int code, input_pause_fn routine) {
    g_input.pause_key = code;
    g_input.pause_routine = routine ? routine : input_default_pause;
}

void input_set_dump_key(int code, input_dump_fn routine) {
    g_input.dump_key = code;
    g_input.dump_routine = routine;
}

void input_set_activate_hook(input_activate_fn hook) { g_input.activate_hook = hook; }
void input_set_idle_hook(input_idle_fn hook) { g_input.idle_hook = hook; }
void input_set_menu_hook(input_menu_fn hook) { g_input.menu_hook = hook; }
void input_set_repeat_delay(uint32_t milliseconds) { kb_set_repeat_delay(milliseconds); }
void input_set_repeat_interval(uint32_t milliseconds) { kb_set_repeat_interval(milliseconds); }

void input_set_active(int active) {
    // Keys and buttons held while the focus was elsewhere must not stay down.
    kb_reset();
    mouse_platform_reset();
    if (active)
        kb_enable();
    else
        kb_disable();
}
