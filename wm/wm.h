// The window manager: up to 50 rectangular windows in a stacking order, each with its own
// 8-bit pixel buffer, composed onto the screen when part of it must be drawn again. Everything
// else draws into window buffers and then asks for a window, or part of one, to be drawn.
// wm_init brings the window system up (video mode, bitmap fonts, colour model, input) and
// wm_exit takes it down; the managed-window layer and the installer call them.
#pragma once

#include <cstdint>

#include "wm/rect.h"
#include "wm/video.h"

constexpr int WM_MAX_WINDOWS = 50;  // including window 0, the background

// Window flags.
constexpr int32_t WF_USE_DEFAULTS = 0x01;  // OR in the default flags given to wm_init
constexpr int32_t WF_KEEP_DEPTH = 0x02;    // wm_show does not raise the window
constexpr int32_t WF_ON_TOP = 0x04;        // stays above every window without this flag
constexpr int32_t WF_HIDDEN = 0x08;        // not drawn, covers nothing
constexpr int32_t WF_MODAL = 0x10;         // input searches stop at this window
constexpr int32_t WF_TRANSPARENT = 0x20;   // buffered mode: composed through its blit routine
constexpr int32_t WF_NO_RAISE = 0x40;      // a left press inside does not raise it
constexpr int32_t WF_DRAGGABLE = 0x80;     // a press outside every button drags it
constexpr int32_t WF_ALIGN4 = 0x100;       // x position rounded to a multiple of 4

// wm_init flags (the whole value also becomes the default window flags).
constexpr int32_t WM_INIT_BACK_BUFFER = 0x01;
constexpr int32_t WM_INIT_INPUT_FLAG = 0x200;  // handed to input start-up

// Colour codes: 0 to 0xFF palette indices; 0x100 the window background (pattern or scheme
// colour 1, in wm_create and wm_fill); 0x101 to 0x106 the scheme colours 1 to 6.
constexpr int32_t WM_COLOUR_BACKGROUND = 0x100;
constexpr int32_t WM_SCHEME_1 = 0x101;
constexpr int32_t WM_SCHEME_COUNT = 6;

// wm_text options in the colour argument; bits 16 to 23 (shadow 0x10000, underline 0x20000,
// monospaced 0x40000) go to the font.
constexpr int32_t WM_TEXT_SHADOW = 0x10000;
constexpr int32_t WM_TEXT_UNDERLINE = 0x20000;
constexpr int32_t WM_TEXT_FIXED = 0x40000;
constexpr int32_t WM_TEXT_TO_SCREEN = 0x1000000;  // draw the covered screen area afterwards
constexpr int32_t WM_TEXT_NO_FILL = 0x2000000;    // do not fill the background first
constexpr int32_t WM_TEXT_CUT = 0x4000000;        // cut at the window's right edge

// Result codes of wm_init and wm_change_mode.
constexpr int WM_OK = 0;
constexpr int WM_ERR_VIDEO = 1;
constexpr int WM_ERR_MEMORY = 2;
constexpr int WM_ERR_FONT = 3;
constexpr int WM_ERR_TWICE = 4;
constexpr int WM_ERR_NOT_INIT = 5;
constexpr int WM_ERR_TOO_BIG = 6;
constexpr int WM_ERR_FILES = 7;
constexpr int WM_ERR_ABORTED = 8;
constexpr int WM_ERR_RUNNING = 9;
constexpr int WM_ERR_NO_TITLE = 10;
constexpr int WM_ERR_INPUT = 11;

// Copy routine of a transparent window: (source, width, height, source pitch, destination,
// destination pitch); the default leaves the destination where the source is 0.
typedef void (*wm_blit_fn)(const uint8_t* source, int32_t width, int32_t height,
                           int32_t source_pitch, uint8_t* destination, int32_t destination_pitch);

struct Button;
struct MenuBar;

// One window. Records belong to the window manager; the button and menu modules keep their
// fields up to date.
struct Window {
    int32_t id;
    int32_t flags;
    Rect rect;               // position on the screen, inclusive
    int32_t width;
    int32_t height;
    int32_t colour;          // background colour code fixed at creation
    int32_t pattern_x;       // phase of the background pattern in this window
    int32_t pattern_y;
    uint8_t* buffer;         // width x height, pitch = width; null for window 0
    Button* buttons;         // newest button of the window's list
    Button* hover_button;
    Button* pressed_button;
    MenuBar* menu_bar;
    wm_blit_fn blit;
    bool drawn;              // wm_draw has put it on the screen whole at least once
};

// ---- Start and stop -------------------------------------------------------------------------

// Brings the window system up: closes the start-up lock, checks the title (9 when another
// copy holds it, 10 when wm_set_title was never called), opens a file database when none is
// open, starts the bitmap fonts, opens the video mode through `set_up` (a routine of
// video_modes), allocates the back buffer (flag bit 0), loads "color.pal" (an all-black
// palette when it cannot), starts input and creates window 0. WM_OK or a WM_ERR_ code.
int wm_init(video_setup_fn set_up, int32_t flags);
// Switches the screen mode; the windows are clamped into the new screen. WM_OK or an error.
int wm_change_mode(video_setup_fn set_up);
// Takes everything down (windows, back buffer, video, fonts, colour model, title lock). Safe
// to call more than once, before wm_init, and from exit and crash paths.
void wm_exit();
int wm_is_initialised();

// ---- Windows --------------------------------------------------------------------------------

// A new window (hidden from the screen until wm_draw or wm_show), or -1: not initialised, 49
// windows exist, or larger than the screen, or no memory.
int wm_create(int32_t x, int32_t y, int32_t width, int32_t height, int32_t colour, int32_t flags);
// Removes the window (its buttons and menu bar too) and redraws what it covered. 0 or -1.
int wm_destroy(int id);
int wm_show(int id);
int wm_hide(int id);
// Moves the window: negative coordinates become 0, the window is kept inside the screen and
// WF_ALIGN4 rounds x to the nearest multiple of 4. Redraws unless hidden.
int wm_move(int id, int32_t x, int32_t y);
// Lets the user move the window with the pointer until a button is released.
int wm_drag(int id);
int wm_draw(int id);
// Draws part of the window (window coordinates).
int wm_draw_rect(int id, const Rect* area);
// Redraws every window inside the screen rectangle.
void wm_refresh_screen(const Rect* area);
// Draws the part of `window` inside `area` (screen coordinates) onto the screen (destination
// null) or into `destination`, a buffer standing for `area` with pitch = its width.
void wm_draw_window_rect(Window* window, const Rect* area, uint8_t* destination);
// Redraws every window inside `area`, bottom to top, to the screen (null) or a buffer as above.
void wm_refresh_all(const Rect* area, uint8_t* destination);
// The topmost window (hidden ones included, window 0 excluded) containing the point, or 0.
int wm_window_at(int32_t x, int32_t y);

uint8_t* wm_buffer(int id);
int32_t wm_width(int id);
int32_t wm_height(int id);
int wm_rect(int id, Rect* out);
// The record of a window, or null.
Window* wm_window(int id);
// Number of windows, window 0 included, and the window at a stacking position (0 = bottom).
int wm_window_count();
Window* wm_window_at_depth(int depth);

// ---- Drawing into window buffers --------------------------------------------------------------

// Fills a rectangle of the buffer (cut to the buffer). 0x100 uses the pattern at the window's
// phase or scheme colour 1; codes that stay 0x100 or above after conversion fill nothing.
int wm_fill(int id, int32_t x, int32_t y, int32_t width, int32_t height, int32_t colour);
// One line of text at (x, y) of the buffer; width 0 measures the text (see WM_TEXT_*).
int wm_text(int id, const char* text, int32_t width, int32_t x, int32_t y, int32_t colour);
// `count` lines through wm_text, line i at y + i x font height; an empty text draws a separator
// across `width` when width is not 0.
int wm_text_lines(int id, const char* const* texts, int count, int32_t width, int32_t x,
                  int32_t y, int32_t colour);
// Lines and outlines in the buffer; shapes that leave the buffer are not drawn.
int wm_line(int id, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour);
int wm_box(int id, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour);
int wm_shaded_box(int id, int32_t left, int32_t top, int32_t right, int32_t bottom,
                  int32_t light, int32_t dark);
// The standard dialog border: brightened 5-pixel edges, a black outline, a raised outer and a
// sunken inner bevel.
int wm_frame(int id);

// ---- Settings -------------------------------------------------------------------------------

// The first call takes the lock named by the text (wm_init then fails with 9 when another copy
// holds it); every call stores the title (255 characters at most) and shows it as the window's
// caption.
void wm_set_title(const char* text);
// 1 when wm_set_title found the title's lock held by another copy.
int wm_title_in_use();
// Shows the platform pointer and a message box with the text; returns 1.
int wm_error_box(const char* text);
// Only for WF_TRANSPARENT windows; null restores the colour-0-transparent copy.
int wm_set_blitter(int id, wm_blit_fn blit);
// The colour of window 0; redraws it.
void wm_set_background(int32_t index);
// Buffered mode (transparent windows composed through the back buffer); ignored without one.
void wm_set_buffered(int flag);
// Frees the pattern and restores the default scheme colours.
void wm_reset_scheme();
// Reads a scheme file: the pattern's file name, then six lines "r g b" in percent.
void wm_load_scheme(const char* name);
// Reads an IFF picture with 8-bit chunky pixels as a background pattern (16-bit width, 16-bit
// height, little-endian, then the pixels, mapped through the colour model). Null when the file
// is missing, damaged or too large. wm_parse_pattern does the same on bytes in memory.
uint8_t* wm_load_pattern(const char* name);
uint8_t* wm_parse_pattern(const uint8_t* data, int32_t size);
// The background pattern loaded by wm_load_scheme (16-bit width, 16-bit height, pixels), or
// null.
const uint8_t* wm_pattern();
// The scheme colour's 15-bit value (number 1 to 6), or 0.
uint32_t wm_scheme_colour(int number);
// The palette index of a colour code: scheme codes are matched through the colour model,
// bits 16 to 31 are kept; other codes come back unchanged.
int32_t wm_convert_colour(int32_t code);
