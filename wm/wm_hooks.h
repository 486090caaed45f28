// The points where the pointer, buttons, menu bars and input plug into the window manager.
// Unless wm_set_hooks is called, wm_init uses the standard ones: the event loop (wm/input.h),
// the drawn pointer (wm/mouse.h) and the buttons (wm/button.h); no menu bars are built.
// wm_set_hooks may be called before wm_init; null restores the standard hooks, and a null
// member of a table leaves that part out (the pointer counts as hidden, windows have no
// buttons or menu bars to paint or free, input start-up does nothing).
#pragma once

#include <cstdint>

#include "wm/rect.h"

struct Window;

struct wm_hooks {
    // Pointer: 1 and the picture's screen rectangle while the pointer is shown, else 0. Screen
    // copies leave that rectangle out; `pointer_draw` draws the pointer again afterwards.
    int (*pointer_rect)(Rect* out);
    void (*pointer_draw)();
    // Pointer button state bits (0x10 left released, 0x20 right released...) and hot-spot
    // position, read while a window is dragged.
    int (*pointer_buttons)();
    void (*pointer_position)(int32_t* x, int32_t* y);
    // Buttons: paint the window's buttons into its buffer within `area` (window coordinates),
    // called before that area is copied; free every button of a window that is destroyed.
    void (*buttons_paint)(Window* window, const Rect* area);
    void (*buttons_free)(Window* window);
    // Menu bars: free a destroyed window's menu bar.
    void (*menu_bar_free)(Window* window);
    // Input: start (with the WM_INIT_INPUT_FLAG bit; 0 or -1) and stop; one pass of background
    // work and pointer reading while a window is dragged; reset the timed messages at start.
    int (*input_init)(int32_t flag);
    void (*input_exit)();
    void (*input_poll)();
    void (*timed_messages_reset)();
};

void wm_set_hooks(const wm_hooks* hooks);
