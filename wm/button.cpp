// Buttons (see button.h): creation and destruction, their settings, painting, and the state
// machine that turns the pointer's button bits into event codes once per pass of the event
// loop. Groups and text buttons are in button_group.cpp and button_text.cpp.
#include "wm/button.h"

#include <cstddef>

#include "db/memory.h"
#include "wm/button_internal.h"
#include "wm/draw.h"
#include "wm/input.h"
#include "wm/mouse.h"
#include "wm/wm.h"

namespace {

// Buttons by id; slot 0 is never used.
Button** g_by_id = nullptr;
// Number of slots in g_by_id; only ids below it can be looked up.
int32_t g_capacity = 0;
// Incremented in btn_create and decremented in release; reaching 0 frees the table, so the next
// button starts a new 64-slot table.
int32_t g_live = 0;  // buttons in existence; the table goes with the last one
// Id of the window whose button state was last handled, or -1; end_other_hover uses it to end a
// hover left behind in another window.
int g_last_window = -1;

// Scans linearly for the first empty slot from 1. When all are used, it doubles the table (64 at
// first) and nulls the new slots; for example, a full table of 64 yields id 64 and capacity 128. A
// failed realloc gives -1 and keeps the old table.
int32_t free_id() {
    int32_t id = 1;
    while (id < g_capacity && g_by_id[id]) id++;
    if (id >= g_capacity) {
        int32_t capacity = g_capacity ? g_capacity * 2 : 64;
        void* grown = heap_realloc(g_by_id, size_t(capacity) * sizeof(Button*));
        if (!grown) return -1;
        g_by_id = static_cast<Button**>(grown);
        for (int32_t i = g_capacity; i < capacity; i++) g_by_id[i] = nullptr;
        g_capacity = capacity;
    }
    return id;
}

void free_images(Button* button) {
    // btn_create always sets BF_CALLER_IMAGES, so pictures of buttons made there are never freed
    // here.
    if (button->flags & BF_CALLER_IMAGES) return;
    const uint8_t* images[] = {button->image_up,          button->image_down,          button->image_hover,
                               button->image_disabled_up, button->image_disabled_down, button->image_disabled_hover};
    for (const uint8_t* image : images) heap_free(const_cast<uint8_t*>(image));
}

// Takes the button out of its window's list, its group and the id table, and frees it.
void release(Button* button) {
    Window* window = button->window;
    // A button with no prev is the list head, so the window's head pointer moves instead.
    if (button->prev)
        button->prev->next = button->next;
    else
        window->buttons = button->next;
    if (button->next) button->next->prev = button->prev;
    // Clears the window's hover and press pointers so it holds no pointer to the freed button.
    if (window->hover_button == button) window->hover_button = nullptr;
    if (window->pressed_button == button) window->pressed_button = nullptr;
    btn_group_leave(button);
    g_by_id[button->id] = nullptr;
    free_images(button);
    heap_free(button);
    if (--g_live == 0) {
        heap_free(g_by_id);
        g_by_id = nullptr;
        g_capacity = 0;
    }
}

// Rects are inclusive, hence +1; pictures and masks use this width as their row pitch.
int32_t width_of(const Button* button) { return button->rect.right - button->rect.left + 1; }

// The picture for a kind, after the checked and disabled rules.
const uint8_t* picture_for(const Button* button, btn_image kind) {
    // A checked toggle asked for its up picture shows its down picture.
    if (kind == BTN_IMAGE_UP && (button->flags & (BF_TOGGLE | BF_CHECKED)) == (BF_TOGGLE | BF_CHECKED))
        kind = BTN_IMAGE_DOWN;
    bool disabled = button->flags & BF_DISABLED;
    switch (kind) {
    case BTN_IMAGE_UP: return disabled ? button->image_disabled_up : button->image_up;
    case BTN_IMAGE_DOWN: return disabled ? button->image_disabled_down : button->image_down;
    case BTN_IMAGE_HOVER: return disabled ? button->image_disabled_hover : button->image_hover;
    }
    return nullptr;
}

// Copies the part of the button's current picture inside `area` (window coordinates) into the
// window's buffer.
void copy_picture(const Button* button, const Rect* area) {
    const uint8_t* picture = button->image_current;
    Window* window = button->window;
    Rect part;
    // A non-zero rect_intersect result is taken to mean no overlap, and then nothing is copied.
    if (!picture || !window->buffer || rect_intersect(&button->rect, area, &part) != 0) return;
    int32_t pitch = width_of(button);
    // Offsets into the picture by the part's position relative to the button's top-left corner.
    const uint8_t* source = picture + ptrdiff_t(part.top - button->rect.top) * pitch + (part.left - button->rect.left);
    uint8_t* target = window->buffer + ptrdiff_t(part.top) * window->width + part.left;
    int32_t width = part.right - part.left + 1;
    int32_t height = part.bottom - part.top + 1;
    if (button->flags & BF_TRANSPARENT)
        copy_rect_transparent(source, width, height, pitch, target, window->width);
    else
        copy_rect(source, width, height, pitch, target, window->width);
}

// The hot spot inside the button's screen rectangle and, with a mask, on a non-zero pixel.
bool hit(const Button* button, int32_t x, int32_t y) {
    const Rect& w = button->window->rect;
    // The pointer is in screen coordinates and the button rect in window coordinates, so the
    // window origin is subtracted first; bounds are inclusive.
    int32_t local_x = x - w.left, local_y = y - w.top;
    const Rect& r = button->rect;
    if (local_x < r.left || local_x > r.right || local_y < r.top || local_y > r.bottom) return false;
    if (!button->mask) return true;
    return button->mask[ptrdiff_t(local_y - r.top) * width_of(button) + (local_x - r.left)] != 0;
}

bool is_toggle(const Button* button) { return button->flags & BF_TOGGLE; }
bool is_checked(const Button* button) { return (button->flags & BF_CHECKED) != 0; }
bool on_press(const Button* button) { return button->flags & BF_TOGGLE_ON_PRESS; }
bool disabled(const Button* button) { return button->flags & BF_DISABLED; }

// Ends the hover of `button`: its leave code (unless disabled), the picture it rests in, and
// its leave callback. Returns the code.
int32_t leave(Button* button, btn_callback* callback) {
    // A disabled button still gets its up picture redrawn but yields code -1 and no callback.
    int32_t code = disabled(button) ? -1 : button->code_leave;
    btn_draw(button, BTN_IMAGE_UP, true, nullptr, true);
    *callback = disabled(button) ? nullptr : button->on_leave;
    return code;
}

// Unchecks a toggle, choosing the up code and callback of the mouse button used.
void uncheck(Button* button, bool right, int32_t* code, btn_callback* callback) {
    button->flags &= ~BF_CHECKED;
    btn_group_unchecked(button);
    *code = right ? button->code_right_up : button->code_up;
    *callback = right ? button->on_right_up : button->on_up;
}

// Checks a toggle after asking its group; false when the group refused.
bool check(Button* button, bool right, int32_t* code, btn_callback* callback) {
    // A refusal leaves the flags, code and callback untouched.
    if (!btn_group_accepts(button)) return false;
    button->flags |= BF_CHECKED;
    *code = right ? button->code_right_down : button->code_down;
    *callback = right ? button->on_right_down : button->on_down;
    return true;
}

// Step 8: a press over B, a button the pointer had entered before.
void pressed(Window* window, Button* button, bool right, int32_t* code, btn_callback* callback) {
    // A toggle with on-press flips here, and a plain button gets its down code only if its group
    // accepts. A toggle without on-press changes nothing until release, but every case shows the
    // down picture.
    window->hover_button = window->pressed_button = button;
    if (is_toggle(button) && on_press(button)) {
        if (is_checked(button)) {
            // With BF_NO_UNCHECK, a checked toggle stays checked and yields no code.
            if (!(button->flags & BF_NO_UNCHECK)) uncheck(button, right, code, callback);
        } else {
            check(button, right, code, callback);
        }
    } else if (!is_toggle(button)) {
        if (btn_group_accepts(button)) {
            *code = right ? button->code_right_down : button->code_down;
            *callback = right ? button->on_right_down : button->on_down;
        }
    }
    btn_draw(button, BTN_IMAGE_DOWN, true, nullptr, true);
}

// Step 9: released over the button that was pressed. False when a refused toggle stops the
// pass.
bool released(Window* window, Button* button, bool right, int32_t* code, btn_callback* callback) {
    window->pressed_button = nullptr;
    window->hover_button = button;
    // Toggles without on-press flip on release. A refused check redraws the up picture and returns
    // false, so the caller skips its callback and ends the pass.
    if (is_toggle(button) && !on_press(button)) {
        if (is_checked(button)) {
            if (!(button->flags & BF_NO_UNCHECK)) uncheck(button, right, code, callback);
        } else if (!check(button, right, code, callback)) {
            btn_draw(button, BTN_IMAGE_UP, true, nullptr, true);
            return false;
        }
    } else if (!is_toggle(button)) {
        *code = right ? button->code_right_up : button->code_up;
        *callback = right ? button->on_right_up : button->on_up;
    }
    // Rests in the hover picture when one exists, otherwise in the up picture.
    btn_draw(button, button->image_hover ? BTN_IMAGE_HOVER : BTN_IMAGE_UP, true, nullptr, true);
    return true;
}

// Step 6: another window still shows a hover; it is ended there first.
bool end_other_hover(Window* window, int32_t* code) {
    if (g_last_window < 0 || g_last_window == window->id) return false;
    Window* other = wm_window(g_last_window);
    if (!other || !other->hover_button) return false;
    Button* button = other->hover_button;
    // The hover is cleared before the callback runs, so a callback that touches the buttons sees
    // no stale hover.
    btn_callback callback = nullptr;
    *code = leave(button, &callback);
    other->hover_button = other->pressed_button = nullptr;
    g_last_window = -1;
    if (callback) callback(button->id, *code);
    return true;
}

} // namespace

// A missing picture, or a clip that misses the button, returns before image_current changes. With
// `immediate` set, the window manager is asked to redraw the area; otherwise the picture is copied
// straight into the buffer. Press and release callbacks fire only when `notify` is set and the
// picture actually changed, and get code -1.
void btn_draw(Button* button, btn_image kind, bool immediate, const Rect* clip, bool notify) {
    const uint8_t* picture = picture_for(button, kind);
    if (!picture) return;
    const uint8_t* shown = button->image_current;
    Rect area = button->rect;
    if (clip && rect_intersect(&button->rect, clip, &area) != 0) return;
    button->image_current = picture;
    if (immediate)
        wm_draw_rect(button->window->id, &area);
    else
        copy_picture(button, &area);
    if (!notify || picture == shown) return;
    if (picture == button->image_down && button->on_press_image) button->on_press_image(button->id, -1);
    if (picture == button->image_up && button->on_release_image) button->on_release_image(button->id, -1);
}

// Id 0, negative ids and ids past the table give null.
Button* btn_find(int32_t id) { return id > 0 && id < g_capacity ? g_by_id[id] : nullptr; }

int32_t btn_create(int window_id, int32_t x, int32_t y, int32_t width, int32_t height, int32_t code_enter,
                   int32_t code_leave, int32_t code_down, int32_t code_up, const uint8_t* image_up,
                   const uint8_t* image_down, const uint8_t* image_hover, int32_t flags) {
    Window* window = wm_window(window_id);
    if (!window || !window->buffer) return -1;
    // Down and hover pictures require an up picture; the rect must also lie fully inside the
    // window.
    if (!image_up && (image_down || image_hover)) return -1;
    if (x < 0 || y < 0 || width < 1 || height < 1 || x + width > window->width || y + height > window->height)
        return -1;
    int32_t id = free_id();
    // When no id can be had, allocation is skipped and creation fails.
    Button* button = id < 0 ? nullptr : static_cast<Button*>(heap_alloc(sizeof(Button)));
    if (!button) return -1;
    *button = Button{};
    // Toggle-only flags are dropped from plain buttons.
    if (!(flags & BF_TOGGLE)) flags &= ~(BF_TOGGLE_ON_PRESS | BF_NO_UNCHECK);
    button->id = id;
    button->flags = flags | BF_CALLER_IMAGES;
    button->rect = {x, y, x + width - 1, y + height - 1};
    button->code_enter = code_enter;
    button->code_leave = code_leave;
    button->code_down = code_down;
    button->code_up = code_up;
    // Right-button codes stay -1 until btn_set_right.
    button->code_right_down = button->code_right_up = -1;
    button->image_up = image_up;
    button->image_down = image_down;
    button->image_hover = image_hover;
    button->window = window;
    g_live++;
    // New buttons go to the list head, so the list runs newest first. Painting walks it from the
    // tail so newer buttons cover older ones, and hit tests meet newer buttons first.
    button->next = window->buttons;
    if (window->buttons) window->buttons->prev = button;
    window->buttons = button;
    g_by_id[id] = button;
    // In a hidden window, the picture goes into the buffer without a redraw request.
    btn_draw(button, BTN_IMAGE_UP, !(window->flags & WF_HIDDEN), nullptr, false);
    return id;
}

int btn_destroy(int32_t id) {
    Button* button = btn_find(id);
    if (!button) return -1;
    Window* window = button->window;
    // The rect is saved before release frees the button, then the area is filled with the window
    // colour.
    Rect area = button->rect;
    release(button);
    wm_fill(window->id, area.left, area.top, area.right - area.left + 1, area.bottom - area.top + 1, window->colour);
    return 0;
}

int btn_set_callbacks(int32_t id, btn_callback on_enter, btn_callback on_leave, btn_callback on_down,
                      btn_callback on_up) {
    Button* button = btn_find(id);
    if (!button) return -1;
    button->on_enter = on_enter;
    button->on_leave = on_leave;
    button->on_down = on_down;
    button->on_up = on_up;
    return 0;
}

int btn_set_right(int32_t id, int32_t code_down, int32_t code_up, btn_callback on_down, btn_callback on_up) {
    Button* button = btn_find(id);
    if (!button) return -1;
    button->code_right_down = code_down;
    button->code_right_up = code_up;
    button->on_right_down = on_down;
    button->on_right_up = on_up;
    // BF_RIGHT_BUTTON is set when any right code or callback is given; without it, buttons_process
    // ignores right presses on the button.
    if (code_down == -1 && code_up == -1 && !on_down && !on_up)
        button->flags &= ~BF_RIGHT_BUTTON;
    else
        button->flags |= BF_RIGHT_BUTTON;
    return 0;
}

int btn_set_sounds(int32_t id, btn_callback on_press, btn_callback on_release) {
    Button* button = btn_find(id);
    if (!button) return -1;
    button->on_press_image = on_press;
    button->on_release_image = on_release;
    return 0;
}

int btn_set_images(int32_t id, const uint8_t* image_up, const uint8_t* image_down, const uint8_t* image_hover,
                   int redraw) {
    Button* button = btn_find(id);
    if (!button || !(button->flags & BF_CALLER_IMAGES)) return -1;
    btn_image kind = BTN_IMAGE_UP;
    // The kind comes from the picture shown now; hover is tested last, so it wins when the same
    // pointer serves as both down and hover.
    if (button->image_current && button->image_current == button->image_down) kind = BTN_IMAGE_DOWN;
    if (button->image_current && button->image_current == button->image_hover) kind = BTN_IMAGE_HOVER;
    button->image_up = image_up;
    button->image_down = image_down;
    button->image_hover = image_hover;
    // The current picture follows the one it replaced.
    const uint8_t* current = picture_for(button, kind);
    // Falls back to the new up picture when the kind has none.
    button->image_current = current ? current : image_up;
    if (redraw) btn_draw(button, kind, true, nullptr, false);
    return 0;
}

int btn_set_disabled_images(int32_t id, const uint8_t* image_up, const uint8_t* image_down,
                            const uint8_t* image_hover) {
    Button* button = btn_find(id);
    if (!button) return -1;
    // While BF_DISABLED is set, picture_for uses only these; a null one makes btn_draw draw
    // nothing for that kind.
    button->image_disabled_up = image_up;
    button->image_disabled_down = image_down;
    button->image_disabled_hover = image_hover;
    return 0;
}

int btn_set_mask(int32_t id, const uint8_t* mask) {
    Button* button = btn_find(id);
    if (!button) return -1;
    button->mask = mask;
    return 0;
}

int btn_enable(int32_t id) {
    Button* button = btn_find(id);
    if (!button) return -1;
    button->flags &= ~BF_DISABLED;
    btn_draw(button, BTN_IMAGE_UP, true, nullptr, false);
    return 0;
}

int btn_disable(int32_t id) {
    Button* button = btn_find(id);
    if (!button) return -1;
    button->flags |= BF_DISABLED;
    btn_draw(button, BTN_IMAGE_UP, true, nullptr, false);
    Window* window = button->window;
    if (window->hover_button == button) {
        // A hovered button being disabled queues its leave code directly, with no leave callback.
        if (button->code_leave != -1) input_queue_event(button->code_leave);
        window->hover_button = nullptr;
    }
    return 0;
}

int btn_set_checked(int32_t id, int checked, int send_event) {
    Button* button = btn_find(id);
    if (!button || !is_toggle(button)) return -1;
    // The flag and group change only on a real transition, but the redraw and the optional event
    // happen regardless; the event follows the requested state.
    if (checked && !is_checked(button)) {
        button->flags |= BF_CHECKED;
        btn_group_checked(button);
    } else if (!checked && is_checked(button)) {
        button->flags &= ~BF_CHECKED;
        btn_group_unchecked(button);
    }
    btn_draw(button, BTN_IMAGE_UP, true, nullptr, false);
    if (send_event) input_queue_event(checked ? button->code_down : button->code_up);
    return 0;
}

int btn_is_checked(int32_t id) {
    Button* button = btn_find(id);
    return button && is_toggle(button) && is_checked(button) ? 1 : 0;
}

int btn_window(int32_t id) {
    Button* button = btn_find(id);
    return button ? button->window->id : -1;
}

int btn_last_window() { return g_last_window; }

void btn_close_window(int32_t id, int32_t code) {
    Button* button = btn_find(id);
    if (!button) return;
    // The window is destroyed first and the button is not touched afterwards; only the code is
    // queued.
    wm_destroy(button->window->id);
    input_queue_event(code);
}

int btn_press(int32_t id) {
    Button* button = btn_find(id);
    if (!button) return -1;
    btn_draw(button, BTN_IMAGE_DOWN, true, nullptr, true);
    // A callback may destroy the button; its fields are read before.
    int32_t code_up = button->code_up;
    btn_callback on_up = button->on_up;
    bool keep = button->flags & BF_KEEP_CODE;
    if (button->on_down) {
        button->on_down(id, button->code_down);
        // With BF_KEEP_CODE, the code is queued as well as passed to the callback.
        if (keep && button->code_down != -1) input_queue_event(button->code_down);
    } else if (button->code_down != -1) {
        input_queue_event(button->code_down);
    }
    if (Button* still = btn_find(id)) btn_draw(still, BTN_IMAGE_UP, true, nullptr, true);
    if (on_up) {
        on_up(id, code_up);
        if (keep && code_up != -1) input_queue_event(code_up);
    } else if (code_up != -1) {
        input_queue_event(code_up);
    }
    return 0;
}

void buttons_paint(Window* window, const Rect* area) {
    if (!window || !area || !window->buttons) return;
    Button* oldest = window->buttons;
    while (oldest->next) oldest = oldest->next;
    for (Button* button = oldest; button; button = button->prev) copy_picture(button, area);
}

int buttons_process(Window* window, int32_t* code_out) {
    int32_t code = -1;
    *code_out = -1;
    if (!window || (window->flags & WF_HIDDEN)) return -1;
    int state = mouse_buttons();
    int32_t x, y;
    mouse_position(&x, &y);
    Button* hover = window->hover_button;
    btn_callback callback = nullptr;
    const Rect& r = window->rect;
    // With the pointer outside the window, only a hovered button matters; the result is 0 only
    // when its leave code is not -1.
    if (x < r.left || x > r.right || y < r.top || y > r.bottom) {
        if (!hover) return -1;
        code = leave(hover, &callback);
        window->hover_button = nullptr;
        g_last_window = window->id;
        if (callback) callback(hover->id, code);
        *code_out = code;
        return code == -1 ? -1 : 0;
    }
    // A left press raises the window unless WF_NO_RAISE is set.
    if ((state & MOUSE_LEFT_PRESSED) && !(window->flags & WF_NO_RAISE)) wm_show(window->id);
    // With no mouse buttons down, the pressed button is forgotten.
    if (state == 0) window->pressed_button = nullptr;
    Button* pressed_button = window->pressed_button;
    if (hover && !hit(hover, x, y)) {
        *code_out = leave(hover, &callback);
        window->hover_button = nullptr;
        g_last_window = window->id;
        if (callback) callback(hover->id, *code_out);
        return 0;
    }
    // Re-entering the still-pressed button while held gives its enter code and up picture.
    if (!hover && pressed_button && hit(pressed_button, x, y)) {
        Button* button = pressed_button;
        *code_out = disabled(button) ? -1 : button->code_enter;
        btn_draw(button, BTN_IMAGE_UP, true, nullptr, true);
        window->hover_button = button;
        g_last_window = window->id;
        if (!disabled(button) && button->on_enter) button->on_enter(button->id, *code_out);
        return 0;
    }
    // Only one event is produced per pass, so ending another window's hover ends this pass.
    if (end_other_hover(window, code_out)) return 0;

    Button* taken = nullptr;
    // The search starts at the hovered button and continues after it, so buttons ahead of it in
    // the list are skipped; with no hover it starts at the newest.
    for (Button* button = hover ? hover : window->buttons; button; button = button->next)
        if (!disabled(button) && hit(button, x, y)) {
            taken = button;
            break;
        }
    if (taken) {
        // It counts as a right press only when the left button is not pressed too.
        bool right_press = (state & MOUSE_RIGHT_PRESSED) && !(state & MOUSE_LEFT_PRESSED);
        if (state & MOUSE_PRESSED) {
            // An unhandled right press drops the button, which lets the window drag below start
            // instead.
            if (right_press && !(taken->flags & BF_RIGHT_BUTTON))
                taken = nullptr;
            else if (taken == hover || taken == pressed_button)
                pressed(window, taken, right_press, &code, &callback);
        } else if (taken == pressed_button && (state & MOUSE_RELEASED)) {
            bool right_release = (state & MOUSE_RIGHT_RELEASED) && !(state & MOUSE_LEFT_RELEASED);
            if (!released(window, taken, right_release, &code, &callback)) {
                g_last_window = window->id;
                return 0;
            }
        } else if (!window->hover_button && state == 0) {
            window->hover_button = taken;
            if (!disabled(taken)) {
                code = taken->code_enter;
                callback = taken->on_enter;
            }
            btn_draw(taken, BTN_IMAGE_HOVER, true, nullptr, true);
        }
    }
    // A fresh press is pressed but not held, which is its first pass.
    bool fresh_press = (state & MOUSE_PRESSED) && !(state & MOUSE_HELD);
    if (!taken && (window->flags & WF_DRAGGABLE) && fresh_press) {
        wm_drag(window->id);
    } else if (taken && (taken->flags & BF_DRAG_WINDOW) && fresh_press) {
        wm_drag(window->id);
        // A BF_DRAG_WINDOW button drags the window and returns to its up picture.
        btn_draw(taken, BTN_IMAGE_UP, true, nullptr, true);
    }
    g_last_window = window->id;
    if (taken && callback) {
        int32_t id = taken->id;
        bool keep = taken->flags & BF_KEEP_CODE;
        // The callback runs after g_last_window is set; without BF_KEEP_CODE, the callback
        // replaces the event and the code becomes -1.
        callback(id, code);
        if (!keep) code = -1;
    }
    *code_out = code;
    return 0;
}

void buttons_free(Window* window) {
    while (window->buttons) release(window->buttons);
}

void buttons_reset() {
    g_last_window = -1;
    btn_groups_reset();
}
