// The managed-window table: start and stop of the window system for the installer, named
// windows in 16 slots, the current window and the window stack, and the accessors of the
// current window. Text output lives in window_text.cpp, pictures in window_image.cpp.
#include "ui/window_internal.h"

#include <cstdio>
#include <cstring>

#include "app/message_format.h"
#include "app/settings.h"
#include "app/tracked_alloc.h"
#include "db/color.h"
#include "db/debug.h"
#include "db/file_db.h"
#include "db/font.h"
#include "db/memory.h"
#include "platform/ascii.h"
#include "ui/widget.h"
#include "wm/wm.h"

// Each entry gives the screen width and height of a mode and the text font selected at start; the
// same index also picks the video_modes set-up routine in window_system_init.
const window_mode window_modes[WINDOW_MODE_COUNT] = {
    {320, 200, 3},  {640, 480, 0},  {640, 240, 0},   {320, 400, 3},
    {640, 200, 0},  {640, 400, 0},  {800, 300, 0},   {800, 600, 0},
    {1024, 384, 0}, {1024, 768, 0}, {1280, 512, 0},  {1280, 1024, 0},
};

namespace {

const char SOURCE[] = "window";
// One stack entry per slot: push removes any earlier entry of the window it stores, so a slot sits
// on the stack at most once, except for the -1 entry that means nothing was current.
constexpr int STACK_DEPTH = WINDOW_SLOTS;

// The module's whole state, shared by every function here; a slot is free exactly when its id is
// -1.
struct window_state {
    managed_window slots[WINDOW_SLOTS];
    int current;
    int stack[STACK_DEPTH];
    int top;  // index of the top entry, -1 when empty
    int32_t screen_width;
    int32_t screen_height;
    int32_t font;
    int32_t red, green, blue;
    int32_t flags;
};

window_state make_initial_state() {
    window_state state = {};
    for (managed_window& slot : state.slots) slot.id = -1;
    state.current = -1;
    state.top = -1;
    // 31 is the largest 5-bit component, so text starts white.
    state.red = state.green = state.blue = 31;
    state.flags = TEXT_STYLE_DEFAULT;
    return state;
}

window_state g = make_initial_state();

// The range check lets callers pass g.current or a popped entry of -1 without indexing outside the
// table.
bool slot_used(int slot) { return slot >= 0 && slot < WINDOW_SLOTS && g.slots[slot].id != -1; }

// The window library's heap counted by the tracked allocator. The library frees null blocks
// as a matter of course, which the tracked allocator would take for a misuse.
void* heap_tracked_alloc(size_t size) { return tracked_malloc(size, SOURCE, __LINE__); }
void* heap_tracked_realloc(void* block, size_t size) { return tracked_realloc(block, size, SOURCE, __LINE__); }
void heap_tracked_free(void* block) {
    if (block) tracked_free(block, SOURCE, __LINE__);
}

// The first used slot with the name, the current one first.
int find_slot(const char* name) {
    if (!name) return -1;
    // The current slot is checked first, so when two used slots match, the current one is the one
    // found; window_system_exit and window_create rely on this to delete a chosen slot.
    if (slot_used(g.current) && window_name_matches(g.slots[g.current].name, name)) return g.current;
    for (int slot = 0; slot < WINDOW_SLOTS; slot++)
        if (slot_used(slot) && window_name_matches(g.slots[slot].name, name)) return slot;
    return -1;
}

// Video failures get the mode's width and height, other keyed codes their plain text, and unknown
// codes the number; the plain text goes through "%s", so a '%' in it is printed as it stands.
void show_start_failure(int code, const window_mode& mode) {
    const char* key = window_init_message_key(code);
    if (!key) return;
    char text[100];
    if (code == WM_ERR_VIDEO)
        format_checked(text, sizeof text, get_message_text(key), "ii", mode.width, mode.height);
    else if (code >= WM_ERR_VIDEO && code <= WM_ERR_TOO_BIG)
        snprintf(text, sizeof text, "%s", get_message_text(key));
    else
        format_checked(text, sizeof text, get_message_text(key), "i", code);
    wm_error_box(text);
}

} // namespace

// ---- Shared with the module's other files -----------------------------------------------------

managed_window* window_slot_record(int slot) {
    return slot >= 0 && slot < WINDOW_SLOTS ? &g.slots[slot] : nullptr;
}

managed_window* window_current_record() { return window_slot_record(g.current); }

int window_slot_of_id(int id) {
    if (id < 0) return -1;
    for (int slot = 0; slot < WINDOW_SLOTS; slot++)
        if (g.slots[slot].id == id) return slot;
    return -1;
}

void window_copy_name(char* field, const char* name) {
    // strnlen stops at 31, so a nonzero name[length] means the name was longer and is cut.
    size_t length = name ? strnlen(name, WINDOW_NAME_SIZE - 1) : 0;
    if (name && name[length])
        debug_printf("window: name '%.*s...' cut to %d characters\n", int(length), name, WINDOW_NAME_SIZE - 1);
    if (length) memcpy(field, name, length);
    field[length] = 0;
}

int window_name_matches(const char* stored, const char* name) {
    // The looked-up name is cut at 31 characters like a stored one, so a 40-character name still
    // matches the first 31 characters kept in its slot.
    size_t length = strnlen(name, WINDOW_NAME_SIZE - 1);
    return ascii_equal_nocase(stored, strlen(stored), name, length) ? 1 : 0;
}

void* window_alloc(size_t size, int line) { return tracked_malloc(size, SOURCE, line); }
void* window_calloc(size_t count, size_t size, int line) { return tracked_calloc(count, size, SOURCE, line); }
void* window_realloc(void* block, size_t size, int line) { return tracked_realloc(block, size, SOURCE, line); }
void window_free(void* block, int line) {
    if (block) tracked_free(block, SOURCE, line);
}

// ---- Start and stop ---------------------------------------------------------------------------

const char* window_init_message_key(int code) {
    static const char* const KEYS[] = {"ErrInitVideo", "ErrInitMem", "ErrInitFont",
                                       "ErrInitTwice", "ErrInitInit", "ErrInitBig"};
    if (code == WM_OK || code == WM_ERR_ABORTED) return nullptr;
    if (code >= WM_ERR_VIDEO && code <= WM_ERR_TOO_BIG) return KEYS[code - 1];
    return "ErrInitUnknown";
}

int window_system_init(int mode, int32_t flags) {
    // An unknown mode is refused like a mode the screen cannot show.
    static const window_mode NO_MODE = {0, 0, 0};
    // An out-of-range mode uses a 0 × 0 mode, so the start-up message then shows width 0 and
    // height 0.
    const window_mode& chosen = mode >= 0 && mode < WINDOW_MODE_COUNT ? window_modes[mode] : NO_MODE;
    // Starts from every slot free, no current window, an empty stack and white text in the default
    // style.
    g = make_initial_state();
    g.screen_width = chosen.width;
    g.screen_height = chosen.height;
    // The hooks are set before wm_init, so allocations the library makes while starting are
    // already counted.
    heap_set_hooks(heap_tracked_alloc, heap_tracked_realloc, heap_tracked_free);
    int code = WM_ERR_VIDEO;
    // The code stays WM_ERR_VIDEO when the mode is out of range, so wm_init is not called.
    if (mode >= 0 && mode < WINDOW_MODE_COUNT) code = wm_init(video_modes[mode].set_up, flags);
    if (code != WM_OK) {
        debug_printf("window: the window system did not start (%d)\n", code);
        // The system is taken down before the message is shown, and the caller gets 1 as the exit
        // status.
        window_system_exit();
        show_start_failure(code, chosen);
        return 1;
    }
    // Mode 0 (320 × 200), for example, selects font 3 and mode 1 font 0.
    text_font_set(chosen.text_font);
    return 0;
}

void window_system_exit() {
    for (int slot = 0; slot < WINDOW_SLOTS; slot++)
        if (slot_used(slot)) {
            // Names need not be unique in letter case only, so the slot is made current first
            // and window_delete takes the current window.
            g.current = slot;
            window_delete(g.slots[slot].name);
        }
    // Deletion leaves current on the last deleted slot, so it and the stack are cleared here.
    g.current = -1;
    g.top = -1;
    fdb_close_all();
    wm_exit();
}

// ---- Windows ----------------------------------------------------------------------------------

int window_create(const char* name, int32_t x, int32_t y, int32_t width, int32_t height,
                  int32_t colour, int32_t flags) {
    if (!name) return -1;
    int chosen = -1;
    // The first free slot is only remembered, and the scan goes on, because a used slot with the
    // same name wins: with slot 2 free and slot 5 named "Main", creating "MAIN" deletes slot 5 and
    // reuses it.
    for (int slot = 0; slot < WINDOW_SLOTS; slot++) {
        if (!slot_used(slot)) {
            if (chosen < 0) chosen = slot;
        } else if (window_name_matches(g.slots[slot].name, name)) {
            // window_delete removes the current match first, so slot is made current for the call
            // and the old current is put back afterwards.
            int current = g.current;
            g.current = slot;
            window_delete(g.slots[slot].name);
            g.current = current;
            chosen = slot;
            break;
        }
    }
    if (chosen < 0) {
        debug_printf("window: no free slot for '%s'\n", name);
        return -1;
    }
    managed_window& record = g.slots[chosen];
    window_copy_name(record.name, name);
    record.buttons = nullptr;
    record.button_count = 0;
    record.width = width;
    record.height = height;
    record.colour = colour;
    record.flags = flags | 0x101;
    record.id = wm_create(x, y, width, height, colour, flags);
    // A refused window frees the slot again, yet its index is still returned.
    if (record.id < 0) {
        record.id = -1;
        record.name[0] = 0;
        debug_printf("window: the window manager refused '%s'\n", name);
    }
    return chosen;
}

int window_delete(const char* name) {
    int slot = find_slot(name);
    if (slot < 0) return 0;
    managed_window& record = g.slots[slot];
    // Text regions are released while the id is still valid, and the buttons after the window is
    // gone.
    text_regions_release_window(record.id);
    wm_destroy(record.id);
    // g.current is not moved, so when this was the current slot, window_current_id gives -1 and
    // refresh and drawing do nothing.
    record.id = -1;
    record.name[0] = 0;
    window_buttons_release(&record);
    return 1;
}

int window_select(const char* name) {
    int slot = find_slot(name);
    if (slot < 0) return -1;
    window_select_slot(slot);
    return slot;
}

int window_select_slot(int slot) {
    if (!slot_used(slot)) return 0;
    g.current = slot;
    return 1;
}

int window_push(const char* name) {
    // Checked before selecting, so a full stack leaves both the current window and the stack
    // untouched.
    if (g.top + 1 >= STACK_DEPTH) return -1;
    int previous = g.current;
    int slot = window_select(name);
    if (slot < 0) return -1;
    int kept = 0;
    // Drops earlier entries of the previous window before it goes on top: stack [2, 5, 7] with
    // previous 5 becomes [2, 7, 5].
    for (int i = 0; i <= g.top; i++)
        if (g.stack[i] != previous) g.stack[kept++] = g.stack[i];
    g.top = kept - 1;
    // previous is -1 when nothing was current; window_pop turns that entry back into no current
    // window.
    g.stack[++g.top] = previous;
    return slot;
}

int window_pop() {
    if (g.top < 0) return -1;
    int slot = g.stack[g.top--];
    if (slot < 0) {
        // Nothing was current when this entry was pushed.
        g.current = -1;
        return -1;
    }
    // The slot is selected again through the name it now holds, so this goes through the same
    // lookup as window_select.
    return window_select(g.slots[slot].name);
}

int window_current_slot() { return g.current; }

int window_current_id() {
    const managed_window* record = window_current_record();
    // The record exists whenever current is 0..15; a deleted current slot reports id -1.
    return record ? record->id : -1;
}

int32_t window_width() {
    const managed_window* record = window_current_record();
    return record ? record->width : 0;
}

int32_t window_height() {
    const managed_window* record = window_current_record();
    return record ? record->height : 0;
}

int window_rect(Rect* out) {
    *out = Rect{0, 0, -1, -1};
    return wm_rect(window_current_id(), out) == 0 ? 1 : 0;
}

int32_t window_left() {
    Rect rect;
    return window_rect(&rect) ? rect.left : 0;
}

int32_t window_top() {
    Rect rect;
    return window_rect(&rect) ? rect.top : 0;
}

uint8_t* window_buffer() { return wm_buffer(window_current_id()); }

int32_t screen_width() { return g.screen_width; }
int32_t screen_height() { return g.screen_height; }

int window_refresh() {
    int id = window_current_id();
    if (id < 0) return 0;
    wm_draw(id);
    return 1;
}

int window_refresh_rect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    int id = window_current_id();
    if (id < 0) return 0;
    // Window coordinates, inclusive on both ends.
    Rect area = {left, top, right, bottom};
    wm_draw_rect(id, &area);
    return 1;
}

// ---- Text settings ----------------------------------------------------------------------------

int32_t text_font_get() { return g.font; }

int text_font_set(int32_t font) {
    g.font = font;
    // The number is kept for text_font_get, and the font is selected at once for later text.
    font_select(font);
    return 1;
}

void text_color_set(int32_t red, int32_t green, int32_t blue) {
    // Each component is clamped to 0..31: 40 becomes 31 and -3 becomes 0.
    auto component = [](int32_t value) { return value < 0 ? 0 : value > 31 ? 31 : value; };
    g.red = component(red);
    g.green = component(green);
    g.blue = component(blue);
}

// Packs red into bits 10-14, green into 5-9 and blue into 0-4; white (31, 31, 31) gives 0x7FFF
// before color_match maps it to a palette index.
int32_t text_color() { return color_match(uint32_t(g.red << 10 | g.green << 5 | g.blue)); }

int32_t text_flags_get() { return g.flags; }

int text_flags_set(int32_t bits) {
    // Stored as given; button labels OR these bits into the colour they draw with.
    g.flags = bits;
    return 1;
}
