// The keyboard focus ring of the installer's screens: the controls Tab and the arrow keys walk,
// each with a frame drawn in the focus colour while it is current and a key handler.
#include "app/focus_ring.h"

#include <cstdio>

#include "app/sorted_dict.h"
#include "db/color.h"
#include "ui/window.h"
#include "wm/mouse.h"
#include "wm/wm.h"

namespace {

// One control in the ring: its frame rectangle, in window coordinates, and the handler that gets
// the keys while it is current.
struct focus_slot {
    int id;  // -1 when free, else the slot's own index
    char name[FOCUS_NAME_SIZE];
    int32_t x, y, width, height;
    focus_key_handler handler;
};

// `current` is the slot index or -1, and `count` is the number of used slots; both go through the
// slot helpers below.
struct focus_state {
    focus_slot slots[FOCUS_SLOTS];
    int current;
    int count;
    uint8_t plain_colour;
    uint8_t focus_colour;
    int32_t window_width;
};

// Filled by a lambda because plain zero-initialisation would make every id 0, which `used` would
// read as a taken slot.
focus_state g_focus = [] {
    focus_state state{};
    for (focus_slot& slot : state.slots) slot.id = -1;
    state.current = -1;
    return state;
}();

// The range check lets `current` be -1 and be passed here without a separate test.
bool used(int index) {
    return index >= 0 && index < FOCUS_SLOTS && g_focus.slots[index].id >= 0;
}

int find_slot(const char* name) {
    if (!name) return -1;
    for (int i = 0; i < FOCUS_SLOTS; i++)
        if (used(i) && dict_compare(g_focus.slots[i].name, name) == 0) return i;  // any letter case
    return -1;
}

int first_used() {
    for (int i = 0; i < FOCUS_SLOTS; i++)
        if (used(i)) return i;
    return -1;
}

int last_used() {
    for (int i = FOCUS_SLOTS - 1; i >= 0; i--)
        if (used(i)) return i;
    return -1;
}

// Draws the frame from (x, y) to (x + width, y + height) in the current window; with no current
// window nothing is drawn.
void draw_frame(int index, bool focused) {
    const focus_slot& slot = g_focus.slots[index];
    int id = window_current_id();
    if (id < 0) return;
    wm_box(id, slot.x, slot.y, slot.x + slot.width, slot.y + slot.height,
           focused ? g_focus.focus_colour : g_focus.plain_colour);
    window_refresh_rect(slot.x, slot.y, slot.x + slot.width, slot.y + slot.height);
}

// Callers pass only used slots, because the count drops on every call.
void free_slot(int index) {
    g_focus.slots[index] = focus_slot{};
    g_focus.slots[index].id = -1;
    g_focus.count--;
    if (g_focus.current == index) g_focus.current = -1;
}

// Makes a used slot current, redrawing the frames when it changes.
int make_current(int index) {
    if (!used(index)) return g_focus.current;
    if (index == g_focus.current) return index;
    if (used(g_focus.current)) draw_frame(g_focus.current, false);
    g_focus.current = index;
    draw_frame(index, true);
    return index;
}

} // namespace

// The plain frame colour is color_match(0).
int focus_ring_reset(uint8_t focus_colour) {
    focus_clear();
    g_focus.window_width = window_width();
    g_focus.plain_colour = color_match(0);
    g_focus.focus_colour = focus_colour;
    return 1;
}

// Adding a name that already exists reuses its slot and keeps the focus if that slot was current;
// a new name takes the lowest free slot. The call returns -1 when no slot is free. Slot 0 always
// takes the focus, so a control added first becomes current.
int focus_add(const char* name, int32_t x, int32_t y, int32_t width, int32_t height,
              focus_key_handler handler) {
    if (!name) return -1;
    int index = find_slot(name);
    bool was_current = index >= 0 && index == g_focus.current;
    if (index >= 0) free_slot(index);
    else
        for (int i = 0; i < FOCUS_SLOTS && index < 0; i++)
            if (!used(i)) index = i;
    if (index < 0) return -1;
    focus_slot& slot = g_focus.slots[index];
    slot.id = index;
    snprintf(slot.name, sizeof slot.name, "%s", name);
    slot.x = x;
    slot.y = y;
    slot.width = width;
    slot.height = height;
    slot.handler = handler;
    g_focus.count++;
    draw_frame(index, false);
    if (index == 0 || was_current) {
        // Without this reset, make_current would see index equal to current and return early,
        // leaving the plain frame that draw_frame has just drawn.
        g_focus.current = -1;
        make_current(index);
    }
    return index;
}

// The frame is not redrawn; the call returns how many controls remain.
int focus_remove(const char* name) {
    int index = find_slot(name);
    if (index < 0) return -1;
    free_slot(index);
    return g_focus.count;
}

// Wraps in both directions: with slots 0–2 in use and slot 2 current, focus_next asks for 3, which
// is above the last slot, so it goes to 0. A negative index goes to the last slot. The loop below
// ends because index is at most last_used.
int focus_select(int index) {
    if (g_focus.count <= 0) return g_focus.current;
    int target;
    if (index < 0) target = last_used();
    else if (index > last_used()) target = first_used();
    else {
        // The first used slot from `index` on (slots are contiguous unless one was removed).
        target = index;
        while (!used(target)) target++;
    }
    return make_current(target);
}

// From slot 0, or with no current slot, the loop finds nothing and the focus wraps to the last
// slot.
int focus_previous() {
    if (g_focus.count <= 0) return g_focus.current;
    for (int i = g_focus.current - 1; i >= 0; i--)
        if (used(i)) return make_current(i);
    return make_current(last_used());
}

int focus_next() { return focus_select(g_focus.current + 1); }

int focus_by_name(const char* name) {
    int index = find_slot(name);
    return index < 0 ? -1 : make_current(index);
}

// While the left button is down, a click inside a frame moves the focus there before the key is
// handled. The mouse position is made window-relative first.
int focus_dispatch(int key) {
    if (mouse_buttons() & (MOUSE_LEFT_PRESSED | MOUSE_LEFT_HELD)) {
        int32_t x, y;
        mouse_position(&x, &y);
        x -= window_left();
        y -= window_top();
        for (int i = 0; i < FOCUS_SLOTS; i++) {
            const focus_slot& slot = g_focus.slots[i];
            if (!used(i)) continue;
            if (x >= slot.x && x < slot.x + slot.width && y >= slot.y && y < slot.y + slot.height) {
                make_current(i);
                break;
            }
        }
    }
    // Returns 0 when there is no current control or it has no handler; otherwise it returns the
    // handler's result.
    if (!used(g_focus.current) || !g_focus.slots[g_focus.current].handler) return 0;
    return g_focus.slots[g_focus.current].handler(key);
}

// The frames on screen are left as drawn; only the ring forgets them.
int focus_clear() {
    for (focus_slot& slot : g_focus.slots) {
        slot = focus_slot{};
        slot.id = -1;
    }
    g_focus.count = 0;
    g_focus.current = -1;
    return 1;
}

const char* focus_current_name() {
    return used(g_focus.current) ? g_focus.slots[g_focus.current].name : nullptr;
}

int focus_current() { return g_focus.current; }
int focus_count() { return g_focus.count; }
