// The window manager's state, shared by its source files (wm.cpp, wm_windows.cpp,
// wm_compose.cpp, wm_paint.cpp, wm_scheme.cpp) and by nothing else.
#pragma once

#include <cstdint>

#include "wm/wm.h"
#include "wm/wm_hooks.h"

struct wm_state {
    bool initialised;
    Window* stack[WM_MAX_WINDOWS];   // stacking order, 0 = bottom (window 0)
    int id_map[WM_MAX_WINDOWS];      // Window id -> stacking index, -1 unused
    int count;                       // windows including window 0
    int32_t default_flags;
    uint8_t* back_buffer;            // screen-sized, only with WM_INIT_BACK_BUFFER
    bool buffered;
    int32_t background;              // palette index of window 0
    uint8_t* background_row;         // one screen row in the background colour
    bool in_refresh;
    uint8_t* pattern;                // 16-bit width, 16-bit height, pixels; or null
    uint32_t scheme[WM_SCHEME_COUNT];
    video_setup_fn set_up;
    void (*video_shutdown)();
    char title[256];
    bool title_lock_tried;           // wm_set_title has tried to take the title lock
    bool title_in_use;               // another copy holds it
    bool title_locked;               // title_lock holds the title's lock
    int title_lock;                  // its host lock handle
    uint32_t random;                 // state of the pattern-phase generator
    wm_hooks hooks;
    bool hooks_chosen;               // wm_set_hooks was called (else the standard hooks)
};

extern wm_state g_wm;

// The window of an id while initialised, else null.
Window* wm_lookup(int id);
// Stacking index of a window.
inline int wm_depth(const Window* window) { return g_wm.id_map[window->id]; }
// 1 and the pointer's screen rectangle while the pointer is shown.
int wm_pointer_rect(Rect* out);
// Frees a window's buttons, menu bar, buffer and record (no redraw, stacking untouched).
void wm_free_window(Window* window);
// Fills window 0's background row with the background colour.
void wm_fill_background_row();
// The default scheme colours.
void wm_default_scheme();
