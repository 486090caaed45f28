// Video output: opens the screen mode on the display service, keeps the palette and copies
// rectangles of 8-bit pixels from memory buffers onto the screen. The window manager calls a
// set-up routine of the mode table at start and video_close at exit; the colour model sends
// the hardware palette through the palette operations; the pointer and the screen dump use the
// screen-copy routine.
#pragma once

#include <cstdint>

#include "wm/rect.h"

// A mode's set-up routine: 0, or -1 when the mode cannot be opened.
typedef int (*video_setup_fn)();

struct video_mode {
    int width;
    int height;
    video_setup_fn set_up;  // returns -1 at once for the modes that are not offered
};

constexpr int VIDEO_MODE_COUNT = 12;
constexpr int VIDEO_MODE_640X480 = 1;  // the installer's mode
// Modes 0 320x200, 1 640x480, 3 320x400, 5 640x400, 7 800x600, 9 1024x768 and 11 1280x1024
// open an 8-bit screen; 2, 4, 6, 8 and 10 fail without touching the display.
extern const video_mode video_modes[VIDEO_MODE_COUNT];

// Opens the screen at width x height with `bits` per pixel (8 only; the 16-bit palette
// emulation is not built). Starts the display service when needed. A second call while open
// reopens at the new size and keeps the palette. 0 or -1.
int video_set_mode(int width, int height, int bits);
// Gives the screen back; the window manager's video shutdown routine. Safe to call more than
// once and from exit paths.
void video_close();
// 1 while a mode is open.
int video_is_open();

// The screen rectangle (0, 0, width - 1, height - 1); all zero while closed.
Rect video_screen_rect();
int video_screen_width();
int video_screen_height();

// The screen copy: copies width x height pixels from (source_x, source_y) of a buffer with
// `pitch` bytes per row to (x, y) of the screen. `source_height` is not used. Dropped while
// the application is not in the foreground.
typedef void (*video_blit_fn)(const uint8_t* source, int pitch, int source_height, int source_x,
                              int source_y, int width, int height, int x, int y);
// The same with a key colour whose pixels are left alone.
typedef void (*video_blit_keyed_fn)(const uint8_t* source, int pitch, int source_height,
                                    int source_x, int source_y, int width, int height, int x,
                                    int y, int key);
// Calls the current screen-copy routine (nothing while no mode is open).
void video_blit(const uint8_t* source, int pitch, int source_height, int source_x, int source_y,
                int width, int height, int x, int y);
// The keyed copy routine, or null (always null in 8-bit modes).
video_blit_keyed_fn video_blit_keyed();
// Replaces the screen-copy routines (the screen dump redirects them into a buffer for a
// moment); returns the previous plain routine. Null restores the screen copy.
video_blit_fn video_set_blit(video_blit_fn plain, video_blit_keyed_fn keyed);

// Palette operations; components are 6-bit (0 to 63). Each set operation calls the
// palette-change hook afterwards.
void video_set_palette_entry(int index, int red, int green, int blue);
void video_set_palette_range(const uint8_t* rgb, int first, int count);
void video_set_palette(const uint8_t* rgb768);
// 0 and the entry's components, or -1 when no mode is open.
int video_get_palette_entry(int index, int* red, int* green, int* blue);
// The layer's 768-byte copy of the current palette, filled on each call; null when closed.
const uint8_t* video_get_palette();

typedef void (*video_palette_hook_fn)();
void video_set_palette_hook(video_palette_hook_fn hook);
video_palette_hook_fn video_get_palette_hook();

// Kept for callers that ask for the processor's fastest copy: the copy routines use the
// standard library's copies, which already pick the best the processor offers, so this only
// records the flag.
void video_enable_mmx(int flag);
int video_mmx_enabled();
