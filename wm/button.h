// Buttons: rectangles of a window with up to three pictures (up, down, hover), event codes and
// callbacks for entering, leaving, pressing and releasing with either mouse button. Toggles
// (check boxes), groups with a limit on checked members, radio groups, disabled states, hit
// masks and dragging a window by a button are built on them. The event loop calls
// buttons_process for each window once per pass; the window manager calls buttons_paint
// while it draws and frees a destroyed window's buttons. Button ids are unique over all
// windows, the smallest free number from 1.
#pragma once

#include <cstdint>

#include "wm/rect.h"

struct Window;
struct ButtonGroup;

// Button flags.
constexpr int32_t BF_TOGGLE = 0x01;            // has a checked state
constexpr int32_t BF_TOGGLE_ON_PRESS = 0x02;   // a toggle changes on press, not on release
constexpr int32_t BF_NO_UNCHECK = 0x04;        // clicking a checked toggle leaves it checked
constexpr int32_t BF_DISABLED = 0x08;          // not hit, no codes, disabled pictures
constexpr int32_t BF_DRAG_WINDOW = 0x10;       // pressing it drags its window
constexpr int32_t BF_TRANSPARENT = 0x20;       // pictures copied with colour 0 transparent
constexpr int32_t BF_KEEP_CODE = 0x40;         // the code is delivered after a callback too
constexpr int32_t BF_CALLER_IMAGES = 0x10000;  // pictures are the caller's
constexpr int32_t BF_CHECKED = 0x20000;
constexpr int32_t BF_RADIO = 0x40000;
constexpr int32_t BF_RIGHT_BUTTON = 0x80000;   // the right mouse button is handled

constexpr int BTN_MAX_GROUPS = 64;
constexpr int BTN_GROUP_MAX_MEMBERS = 64;

// Callbacks get the button's id and the event code.
typedef void (*btn_callback)(int32_t id, int32_t code);
// Called with the id of a button a full group refused to check.
typedef void (*btn_group_callback)(int32_t id);

struct Button {
    int32_t id;
    int32_t flags;
    Rect rect;  // inside the window, inclusive
    int32_t code_enter;
    int32_t code_leave;
    int32_t code_down;
    int32_t code_up;
    int32_t code_right_down;
    int32_t code_right_up;
    // Pictures of the button's size (pitch = width); hover may be null.
    const uint8_t* image_up;
    const uint8_t* image_down;
    const uint8_t* image_hover;
    const uint8_t* image_disabled_up;
    const uint8_t* image_disabled_down;
    const uint8_t* image_disabled_hover;
    const uint8_t* image_current;
    const uint8_t* mask;  // 0 = outside the button
    btn_callback on_enter;
    btn_callback on_leave;
    btn_callback on_down;
    btn_callback on_up;
    btn_callback on_right_down;
    btn_callback on_right_up;
    btn_callback on_press_image;    // the picture changed to image_down
    btn_callback on_release_image;  // the picture changed to image_up
    ButtonGroup* group;
    Button* prev;  // newer button of the window
    Button* next;  // older button of the window
    Window* window;
};

// Creates a button of width x height at (x, y) of the window with the caller's pictures (the
// up picture is required when any is given) and paints it at once. BF_CALLER_IMAGES is added.
// The button id, or -1: unknown window, rectangle not inside it, inconsistent pictures, no
// memory.
int32_t btn_create(int window, int32_t x, int32_t y, int32_t width, int32_t height,
                   int32_t code_enter, int32_t code_leave, int32_t code_down, int32_t code_up,
                   const uint8_t* image_up, const uint8_t* image_down,
                   const uint8_t* image_hover, int32_t flags);
// A bevelled button with the text in the current font, sized to it (text width + 16, font
// height + 6); its pictures are its own.
int32_t btn_create_text(int window, int32_t x, int32_t y, int32_t code_enter, int32_t code_leave,
                        int32_t code_down, int32_t code_up, const char* text, int32_t flags);
// Removes the button, fills its rectangle with the window's colour and frees it. 0 or -1.
int btn_destroy(int32_t id);
int btn_set_callbacks(int32_t id, btn_callback on_enter, btn_callback on_leave,
                      btn_callback on_down, btn_callback on_up);
// Right-button codes and callbacks; all -1 and null switch the right button off again.
int btn_set_right(int32_t id, int32_t code_down, int32_t code_up, btn_callback on_down,
                  btn_callback on_up);
int btn_set_sounds(int32_t id, btn_callback on_press, btn_callback on_release);
// Only for buttons with the caller's pictures: the shown picture follows its replacement;
// repainted when `redraw` is set.
int btn_set_images(int32_t id, const uint8_t* image_up, const uint8_t* image_down,
                   const uint8_t* image_hover, int redraw);
int btn_set_disabled_images(int32_t id, const uint8_t* image_up, const uint8_t* image_down,
                            const uint8_t* image_hover);
int btn_set_mask(int32_t id, const uint8_t* mask);
int btn_enable(int32_t id);
// Disables and repaints; a button under the pointer sends its leave code and loses the hover.
int btn_disable(int32_t id);
// Toggles only: sets the checked state, repaints, keeps the group's count; with `send_event`
// queues the down code (checking) or the up code (unchecking).
int btn_set_checked(int32_t id, int checked, int send_event);
int btn_is_checked(int32_t id);
// The window of a button, or -1.
int btn_window(int32_t id);
// The window that last had button activity (-1 once another window's processing took it).
int btn_last_window();
// A group of `count` (at most 64) buttons of which at most `max_checked` may be checked;
// `over_limit` hears of refusals. 0, or -1 (too many members, unknown ids, 64 groups in use).
int btn_group_create(int count, btn_group_callback over_limit, const int32_t* ids,
                     int max_checked);
// A group of at most one checked member whose members get BF_RADIO: checking one unchecks the
// others.
int btn_radio_group(int count, const int32_t* ids);
// A callback: destroys the button's window and queues the code.
void btn_close_window(int32_t id, int32_t code);
// A simulated click: the down picture, the down code or callback, the up picture, the up code
// or callback. 0 or -1.
int btn_press(int32_t id);
// The button of an id, or null.
Button* btn_find(int32_t id);

// Paints every button's current picture into the window's buffer within `area` (window
// coordinates), oldest first.
void buttons_paint(Window* window, const Rect* area);
// One pass of the pointer over the window's buttons; the code found (or -1) in `code`.
// 0 when the pointer is over the window or a hover just ended there (stop searching lower
// windows), -1 otherwise.
int buttons_process(Window* window, int32_t* code);
// Frees every button of a window being destroyed, without painting.
void buttons_free(Window* window);
// Clears the last-window record and the group table (the window system stops).
void buttons_reset();
