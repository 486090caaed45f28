// Managed windows: the installer's table of 16 named windows over the window manager, the
// current window that drawing goes to, a stack of windows for message boxes, the text
// settings (font, colour, style word) with word-wrapped and aligned text output, and
// pictures and fills in the current window. The installer starts and stops the window
// system through window_system_init and window_system_exit; screens, widgets, list boxes and
// managed buttons draw through the rest.
#pragma once

#include <cstdint>

#include "wm/rect.h"

constexpr int WINDOW_SLOTS = 16;
// Names are held in 32 bytes: 31 characters are significant, longer names are cut there
// (and still find their window, which is looked up through the same cut).
constexpr int WINDOW_NAME_SIZE = 32;
constexpr int WINDOW_MODE_COUNT = 12;
constexpr int WINDOW_MODE_640X480 = 1;  // the installer's mode

// The installer's default text style: shadow, no background fill.
constexpr int32_t TEXT_STYLE_DEFAULT = 0x2010000;
// A line of text is drawn with at most this many characters.
constexpr int32_t TEXT_LINE_MAX = 255;

// Alignment codes of draw_text_line and the text boxes; other values copy the text unaligned
// from the field's left edge.
constexpr int32_t ALIGN_LEFT = 0;
constexpr int32_t ALIGN_RIGHT = 1;
constexpr int32_t ALIGN_CENTRE = 2;

// The screen modes window_system_init offers, with the text font selected at start; mode n
// is opened by video_modes[n]'s set-up routine.
struct window_mode {
    int32_t width;
    int32_t height;
    int32_t text_font;
};
extern const window_mode window_modes[WINDOW_MODE_COUNT];

// ---- Start and stop -----------------------------------------------------------------------

// Starts the window system in mode `mode` with wm_init `flags` (the installer: mode 1, flags
// 1): text colour white, style TEXT_STYLE_DEFAULT, every slot free, the window library's heap
// on the tracked allocator. 0 when it runs. When wm_init fails the window system is taken
// down again, the start-up message of "Strings" ("ErrInitVideo" with the mode's width and
// height, "ErrInitMem", "ErrInitFont", "ErrInitTwice", "ErrInitInit", "ErrInitBig",
// "ErrInitUnknown" with the code; nothing for an aborted start) is shown through
// wm_error_box, and 1 is returned: the exit status the program must end with.
int window_system_init(int mode, int32_t flags);
// Deletes every managed window in slot order, closes every file database and takes the window
// manager down. Safe when the system never started.
void window_system_exit();
// The "Strings" key for a result code of wm_init: null for 0 and for 8 (aborted, nothing
// shown), "ErrInitUnknown" for codes without a key of their own.
const char* window_init_message_key(int code);

// ---- Windows --------------------------------------------------------------------------------

// Creates a window under `name`; a window of the same name (letter case ignored) is deleted
// and its slot reused. The slot, or -1 when all 16 are taken. The slot is returned even when
// the window manager refused the window (the slot then stays free).
int window_create(const char* name, int32_t x, int32_t y, int32_t width, int32_t height,
                  int32_t colour, int32_t flags);
// Deletes the window with its text regions and managed buttons. 1, or 0 when no window has
// the name. Deleting the current window leaves nothing selected in its place: operations on
// it then do nothing.
int window_delete(const char* name);
// Makes the named window current: its slot, or -1.
int window_select(const char* name);
// 1, or 0 when the slot is outside 0..15 or free.
int window_select_slot(int slot);
// Selects the named window and remembers the previously current one on the stack (a window
// already on the stack moves to the top). The new slot, or -1 (stack full, unknown name:
// the stack is left unchanged).
int window_push(const char* name);
// Selects the window on top of the stack again: its slot, or -1 (empty stack, or the window
// is gone, or nothing was current when it was pushed).
int window_pop();
// The current slot, -1 when none.
int window_current_slot();
// The current window's Window id, -1 when none.
int window_current_id();
// Size given at creation; 0 when no window is current.
int32_t window_width();
int32_t window_height();
// The window's place on the screen (wm_rect); 0 and an empty rectangle when none is current.
int32_t window_left();
int32_t window_top();
int window_rect(Rect* out);
// The current window's pixel buffer (pitch = its width), or null.
uint8_t* window_buffer();
int32_t screen_width();
int32_t screen_height();
// Draws the current window onto the screen: 1, or 0 when there is none.
int window_refresh();
// Draws part of it (window coordinates, inclusive): 1, or 0 when there is none.
int window_refresh_rect(int32_t left, int32_t top, int32_t right, int32_t bottom);

// ---- Text settings ----------------------------------------------------------------------------

int32_t text_font_get();
// Selects the font for everything that writes text; 1.
int text_font_set(int32_t font);
// The text colour as three 5-bit components (0 to 31; larger values are cut to 31).
void text_color_set(int32_t red, int32_t green, int32_t blue);
// Its palette index through the colour model's inverse table.
int32_t text_color();
int32_t text_flags_get();
int text_flags_set(int32_t bits);

// ---- Text output ------------------------------------------------------------------------------

// wm_text into the current window at (x, y); 1, or 0 when no window is current.
int window_print(const char* text, int32_t width, int32_t x, int32_t y, int32_t colour);
// Word-wraps `text` to `width` and draws the lines of the box (x, y, width, height) of window
// `id` that fit its height, each with draw_text_line, `line_gap` pixels apart; when the text
// has more lines, the last one drawn ends in "..." (wrap_text_box). The number of lines of the
// text (drawn or not); 0 for a null text.
int window_print_wrapped(int id, const char* text, int32_t width, int32_t height, int32_t x,
                         int32_t y, int32_t colour, int32_t alignment, int32_t line_gap);
// wrap_text keeping at most `max_lines` lines (any number when negative): when the text has
// more, the last line kept is cut back word by word until "..." fits after it within
// `max_width`, and gets it (a single word too wide loses characters instead). `total` (may be
// null) receives the number of lines of the whole text. Free with free_wrapped_text.
char** wrap_text_box(const char* text, int32_t max_width, int32_t max_lines, int32_t* count,
                     int32_t* total);
// window_print_wrapped with no line gap.
int window_print_box(int id, const char* text, int32_t width, int32_t height, int32_t x,
                     int32_t y, int32_t colour, int32_t alignment);
// Breaks `text` into lines no wider than `max_width` in the current font, the first line
// starting `start_width` pixels in: at the last space that fits, inside a word when none
// does, and at every newline; spaces that start a continuation line are dropped. A new array
// of `*count` new strings (release with free_wrapped_text); a null text gives null and 0.
char** wrap_text(const char* text, int32_t max_width, int32_t start_width, int32_t* count);
void free_wrapped_text(char** lines, int32_t count);
// The number of lines wrap_text makes (1 for an empty text, 0 for a null one).
int32_t count_wrapped_lines(const char* text, int32_t max_width, int32_t start_width);
// Draws the first `length` characters of `text` (at most 255) as one line into window `id`
// at (x, y), aligned in a field `field_width` wide: nothing when its bottom would pass
// `bottom_limit`. Left alignment and unaligned text keep the text's left part when it is
// wider than the field, right alignment its right part, centring its middle. With
// WM_TEXT_NO_FILL in `colour` the text's background leaves the window as it was; otherwise
// the line's box is cleared to 0. The window is not drawn onto the screen. Parts of the line
// outside the window are cut off.
void draw_text_line(int id, const char* text, int32_t length, int32_t field_width,
                    int32_t bottom_limit, int32_t x, int32_t y, int32_t colour,
                    int32_t alignment);

// ---- Pictures and fills -------------------------------------------------------------------

// Fills the current window with the image (pitch bytes a row), scaled when its size differs.
// Not drawn onto the screen.
void window_show_image(const uint8_t* pixels, int32_t width, int32_t height, int32_t pitch);
// Loads the PCX picture `name` as the current window's background: the colour model takes
// the picture's colours except at the indices whose `keep_mask` byte is non-zero (the mask
// may be null), the picture is remapped to it, shown over a palette that is black except at
// the kept indices, and then the new palette is set. 1, or 0 when the picture cannot be loaded.
int window_show_background(const char* name, const uint8_t* keep_mask);
// Copies width × height pixels (rows `pitch` apart; `source_height` is not used) to (x, y) of
// the current window's buffer, plainly or leaving the window's pixel where the source is 0.
// 1, or 0 when no window is current. Parts outside the window are cut off.
int window_blit(const uint8_t* pixels, int32_t pitch, int32_t source_height, int32_t x,
                int32_t y, int32_t width, int32_t height);
int window_blit_transparent(const uint8_t* pixels, int32_t pitch, int32_t source_height,
                            int32_t x, int32_t y, int32_t width, int32_t height);
// Fills a rectangle of the current window (cut to it) with the colour nearest the fractions
// of full red, green and blue (0.0 to 1.0). 1, or 0 when no window is current.
int window_fill_rect_rgb(int32_t x, int32_t y, int32_t width, int32_t height, double red,
                         double green, double blue);
// Nearest-neighbour scaling of a source picture onto a destination of another size.
void scale_image(uint8_t* destination, int32_t width, int32_t height, const uint8_t* source,
                 int32_t source_width, int32_t source_height);
void scale_image_pitch(uint8_t* destination, int32_t pitch, int32_t width, int32_t height,
                       const uint8_t* source, int32_t source_pitch, int32_t source_width,
                       int32_t source_height);
