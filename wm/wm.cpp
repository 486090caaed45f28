// The window manager's life cycle: start-up of the window system and its layers, mode
// changes, shutdown (also from exit and crash paths), the title and its single-instance lock,
// the hooks of the pointer, button, menu and input modules, and the window accessors.
#include "wm/wm.h"

#include <cstdlib>
#include <cstring>

#include "db/color.h"
#include "db/debug.h"
#include "db/file_db.h"
#include "db/font.h"
#include "db/memory.h"
#include "platform/display.h"
#include "platform/host.h"
#include "wm/input_internal.h"
#include "wm/shell.h"
#include "wm/wm_internal.h"

// The window manager's single shared state; it starts zeroed, so the accessors and wm_exit treat
// the system as not initialised until wm_init completes.
wm_state g_wm = {};

namespace {

// Set while wm_exit runs, so a nested call, for example through the atexit registration, returns
// at once instead of freeing the same windows twice.
bool g_exiting = false;
bool g_exit_registered = false;

// Registers the handlers once per process. atexit runs handlers in reverse order, so wm_exit runs
// before debug_close_log and the log stays open during shutdown.
void register_exit_handlers() {
    if (g_exit_registered) return;
    g_exit_registered = true;
    atexit(debug_close_log);
    atexit(wm_exit);
}

// The colour model's hardware palette goes to the screen through the video layer.
void palette_to_video(const uint8_t* rgb, int32_t first, int32_t count) {
    video_set_palette_range(rgb, first, count);
}

// Loads the colour model; without "color.pal" the palette is all black.
void load_colour_model() {
    // The colour model's allocations go through the same heap functions as the window manager's
    // own buffers.
    color_set_blend_allocator(heap_alloc, heap_realloc, heap_free);
    color_set_palette_output(palette_to_video);
    if (colortable_load("color.pal")) {
        palette_set(model_palette());
        return;
    }
    // 256 entries of three zero components, so the model built from it maps every colour to black.
    static const uint8_t BLACK[768] = {};
    colortable_from_palette(BLACK, nullptr);
    palette_black();
}

void release_video_and_buffers() {
    heap_free(g_wm.back_buffer);
    g_wm.back_buffer = nullptr;
    if (g_wm.video_shutdown) g_wm.video_shutdown();
}

} // namespace

Window* wm_lookup(int id) {
    // id_map gives a window's stacking position, or -1 for a free id. The bounds test comes first
    // so that id_map is never read outside its range.
    if (!g_wm.initialised || id < 0 || id >= WM_MAX_WINDOWS || g_wm.id_map[id] < 0) return nullptr;
    return g_wm.stack[g_wm.id_map[id]];
}

// Returns 0 when no pointer module is hooked, and composition then leaves no hole for a pointer.
int wm_pointer_rect(Rect* out) { return g_wm.hooks.pointer_rect ? g_wm.hooks.pointer_rect(out) : 0; }

void wm_set_hooks(const wm_hooks* hooks) {
    // Null selects the input module's hooks. The table is copied, so the caller's struct need not
    // outlive the call.
    g_wm.hooks = hooks ? *hooks : *input_wm_hooks();
    g_wm.hooks_chosen = true;
}

void wm_fill_background_row() {
    // One screen row of the background colour. piece_to_screen repeats it with a pitch of 0, so it
    // must be refilled whenever the colour or the screen width changes.
    if (g_wm.background_row) memset(g_wm.background_row, g_wm.background, size_t(video_screen_width()));
}

int wm_init(video_setup_fn set_up, int32_t flags) {
    // Every check that can refuse start-up runs before any resource is taken, so these early
    // returns leave nothing to release.
    shell_release_startup_lock();
    if (g_wm.title_in_use) return WM_ERR_RUNNING;
    if (!g_wm.title_lock_tried) return WM_ERR_NO_TITLE;
    if (g_wm.initialised) return WM_ERR_TWICE;
    if (!g_wm.hooks_chosen) wm_set_hooks(nullptr);
    for (int& entry : g_wm.id_map) entry = -1;
    // A file database the caller already opened is reused; only when none is open does an empty
    // one get created.
    if (fdb_count() == 0 && fdb_init(nullptr, nullptr, "") == FDB_NONE) return WM_ERR_FILES;
    if (bitmap_fonts_init() != 0) return WM_ERR_FONT;
    g_wm.set_up = set_up;
    g_wm.video_shutdown = video_close;
    // A null routine counts as a failed mode. WM_ERR_ABORTED from the routine is passed on, and
    // any other non-zero result, such as -1 from a mode that is not offered, becomes WM_ERR_VIDEO.
    int result = set_up ? set_up() : -1;
    if (result != 0) {
        bitmap_fonts_exit();
        return result == WM_ERR_ABORTED ? WM_ERR_ABORTED : WM_ERR_VIDEO;
    }
    int32_t width = video_screen_width();
    int32_t height = video_screen_height();
    if (flags & WM_INIT_BACK_BUFFER) {
        // One byte per pixel, multiplied in size_t; at 1280x1024 this is 1310720 bytes.
        g_wm.back_buffer = static_cast<uint8_t*>(heap_alloc(size_t(width) * size_t(height)));
        if (!g_wm.back_buffer) {
            release_video_and_buffers();
            bitmap_fonts_exit();
            return WM_ERR_MEMORY;
        }
    }
    g_wm.buffered = false;
    g_wm.in_refresh = false;
    load_colour_model();
    register_exit_handlers();
    // Input start-up receives only the 0x200 bit of the flags. Each failure below undoes, in
    // reverse order, every step that has already succeeded.
    if (g_wm.hooks.input_init && g_wm.hooks.input_init(flags & WM_INIT_INPUT_FLAG) != 0) {
        release_video_and_buffers();
        bitmap_fonts_exit();
        color_shutdown();
        return WM_ERR_INPUT;
    }
    if (g_wm.hooks.timed_messages_reset) g_wm.hooks.timed_messages_reset();
    Window* root = static_cast<Window*>(heap_alloc(sizeof(Window)));
    g_wm.background_row = static_cast<uint8_t*>(heap_alloc(size_t(width)));
    if (!root || !g_wm.background_row) {
        heap_free(root);
        heap_free(g_wm.background_row);
        g_wm.background_row = nullptr;
        if (g_wm.hooks.input_exit) g_wm.hooks.input_exit();
        release_video_and_buffers();
        bitmap_fonts_exit();
        color_shutdown();
        return WM_ERR_MEMORY;
    }
    *root = Window{};
    root->rect = video_screen_rect();
    root->width = width;
    root->height = height;
    // Window 0 has id 0 and stays at depth 0, the bottom of the stack.
    g_wm.stack[0] = root;
    g_wm.id_map[0] = 0;
    g_wm.count = 1;
    g_wm.background = 0;
    wm_fill_background_row();
    g_wm.pattern = nullptr;
    wm_default_scheme();
    // The whole flags value is kept, and WF_USE_DEFAULTS ORs it into later windows.
    g_wm.default_flags = flags;
    g_wm.initialised = true;
    heap_lock_hooks(true);
    return WM_OK;
}

int wm_change_mode(video_setup_fn set_up) {
    if (!g_wm.initialised) return WM_ERR_NOT_INIT;
    int code = WM_OK;
    // The new mode is opened first, because its size decides the checks that follow.
    if (!set_up || set_up() != 0) code = WM_ERR_VIDEO;
    int32_t width = video_screen_width();
    int32_t height = video_screen_height();
    // Window 0 is skipped because it is resized below. Any other window larger than the new
    // screen, such as an 800x600 window after a switch to 640x480, makes the change fail.
    for (int i = 1; code == WM_OK && i < g_wm.count; i++)
        if (g_wm.stack[i]->width > width || g_wm.stack[i]->height > height) code = WM_ERR_TOO_BIG;
    uint8_t* row = nullptr;
    if (code == WM_OK) {
        row = static_cast<uint8_t*>(heap_alloc(size_t(width)));
        if (!row) code = WM_ERR_MEMORY;
    }
    if (code == WM_OK && (g_wm.default_flags & WM_INIT_BACK_BUFFER)) {
        // The old back buffer is replaced only once a new one has been allocated, so a failure
        // here keeps the old one.
        uint8_t* buffer = static_cast<uint8_t*>(heap_alloc(size_t(width) * size_t(height)));
        if (buffer) {
            heap_free(g_wm.back_buffer);
            g_wm.back_buffer = buffer;
        } else {
            code = WM_ERR_MEMORY;
        }
    }
    if (code == WM_OK) {
        heap_free(g_wm.background_row);
        g_wm.background_row = row;
        g_wm.set_up = set_up;
    } else {
        heap_free(row);
        // On any failure the previous mode's routine runs again, which brings back the screen size
        // that the kept buffers were made for.
        if (g_wm.set_up) g_wm.set_up();
    }
    // The mode's palette is the colour model's, in both cases.
    palette_set(palette_system());
    wm_fill_background_row();
    Window* root = g_wm.stack[0];
    root->rect = video_screen_rect();
    root->width = video_screen_width();
    root->height = video_screen_height();
    // Window 0 is redrawn whole at the new size. Each other window is then moved to its own
    // position, which keeps it inside the screen and redraws it.
    wm_draw(0);
    for (int i = 1; i < g_wm.count; i++) {
        Window* window = g_wm.stack[i];
        wm_move(window->id, window->rect.left, window->rect.top);
    }
    return code;
}

void wm_free_window(Window* window) {
    // Only windows other than window 0 have buttons or a menu bar to release.
    if (window->id != 0) {
        if (g_wm.hooks.buttons_free) g_wm.hooks.buttons_free(window);
        if (g_wm.hooks.menu_bar_free && window->menu_bar) g_wm.hooks.menu_bar_free(window);
    }
    heap_free(window->buffer);
    heap_free(window);
}

void wm_exit() {
    if (g_exiting) return;
    g_exiting = true;
    if (g_wm.initialised) {
        if (g_wm.hooks.input_exit) g_wm.hooks.input_exit();
        // Windows are freed from the top of the stack down. The stack slot and the id map entry
        // are cleared first, so lookups made meanwhile find nothing.
        for (int i = g_wm.count - 1; i >= 0; i--) {
            Window* window = g_wm.stack[i];
            g_wm.stack[i] = nullptr;
            g_wm.id_map[window->id] = -1;
            wm_free_window(window);
        }
        g_wm.count = 0;
        heap_free(g_wm.pattern);
        g_wm.pattern = nullptr;
        heap_free(g_wm.background_row);
        g_wm.background_row = nullptr;
        // Frees the back buffer and calls video_close.
        release_video_and_buffers();
        rect_free_pool();
        bitmap_fonts_exit();
        color_shutdown();
        g_wm.initialised = false;
        // Pairs with heap_lock_hooks(true) at the end of wm_init.
        heap_lock_hooks(false);
    }
    // The display may have been opened without the window manager (a failed start).
    display_stop();
    // The lock is released only if it was taken. The flags are reset so that a later wm_set_title
    // tries the lock again.
    if (g_wm.title_locked) host_lock_release(g_wm.title_lock);
    g_wm.title_locked = false;
    g_wm.title_lock_tried = false;
    g_wm.title_in_use = false;
    // Cleared so that a later init and exit cycle can run wm_exit again.
    g_exiting = false;
}

int wm_is_initialised() { return g_wm.initialised ? 1 : 0; }

void wm_set_title(const char* text) {
    if (!text) return;
    // Only the first call tries the lock; later calls only change the caption.
    if (!g_wm.title_lock_tried) {
        g_wm.title_lock_tried = true;
        g_wm.title_lock = host_lock_create(text);
        g_wm.title_locked = g_wm.title_lock >= 0;
        // Only EXISTS marks another copy as running. Any other lock failure lets start-up continue
        // without the lock.
        if (!g_wm.title_locked && host_last_error() == HOST_ERROR_EXISTS) {
            g_wm.title_in_use = true;
            // The title is not stored in this case, and wm_init then returns WM_ERR_RUNNING.
            return;
        }
    }
    // The title is kept from the first call on, so that the window shows it.
    strncpy(g_wm.title, text, sizeof g_wm.title - 1);
    // strncpy leaves the buffer unterminated when the text fills it, so the last byte is set to 0
    // here. A 300-character text keeps its first 255 characters.
    g_wm.title[sizeof g_wm.title - 1] = 0;
    display_set_title(g_wm.title);
}

int wm_title_in_use() { return g_wm.title_in_use ? 1 : 0; }

int wm_error_box(const char* text) {
    display_set_platform_pointer(1);
    host_error_box(text ? text : "");
    return 1;
}

void wm_set_buffered(int flag) {
    // Without a back buffer the request is ignored and the previous setting stays.
    if (!g_wm.initialised || !g_wm.back_buffer) return;
    g_wm.buffered = flag != 0;
}

uint8_t* wm_buffer(int id) {
    Window* window = wm_lookup(id);
    return window ? window->buffer : nullptr;
}

int32_t wm_width(int id) {
    Window* window = wm_lookup(id);
    // -1 marks an unknown id, a value no window's width can have.
    return window ? window->width : -1;
}

int32_t wm_height(int id) {
    Window* window = wm_lookup(id);
    return window ? window->height : -1;
}

int wm_rect(int id, Rect* out) {
    Window* window = wm_lookup(id);
    if (!window || !out) return -1;
    *out = window->rect;
    return 0;
}

Window* wm_window(int id) { return wm_lookup(id); }

int wm_window_count() { return g_wm.initialised ? g_wm.count : 0; }

Window* wm_window_at_depth(int depth) {
    // Depth 0 is window 0 and depth count - 1 is the topmost window.
    if (!g_wm.initialised || depth < 0 || depth >= g_wm.count) return nullptr;
    return g_wm.stack[depth];
}
