// Widgets drawn into managed windows: text regions (one-line text fields with their own font,
// colours and alignment), the edit box that edits a caller's text inside a text region (the
// install panel's destination folder), and the status bar made of an empty and a full
// picture (the transfer's progress bar). The installer calls widgets_init at start and
// widgets_exit at the end; window_delete removes the text regions of the window it deletes.
#pragma once

#include <cstdint>

// The caret changes between shown and hidden after this many milliseconds.
constexpr uint32_t EDIT_CARET_BLINK_MS = 500;
// The status bar's default vertical place is this far above the window's bottom.
constexpr int32_t STATUS_BAR_BOTTOM_MARGIN = 50;

// Called with every key before the edit box handles it.
typedef void (*edit_key_hook)(int key);

// Empties the text-region list and the status bar.
void widgets_init();
// Frees the text regions, the edit box's saved text and the status bar's pictures.
void widgets_exit();

// ---- Text regions ------------------------------------------------------------------------

// A text field at (x, y) of the current managed window, `width` wide and one line of `font`
// high (one more each way with the shadow bit 0x10000 in `colour`); `background` is the
// palette index it is cleared with. The region number, from 1; 0 when no window is current.
int text_region_create(int32_t x, int32_t y, int32_t width, int32_t font, int32_t alignment,
                       int32_t colour, int32_t background);
// Clears the field and draws `text` in it. 1; 0 for an unknown or released number.
int text_region_draw(int region, const char* text);
// Releases every text region that draws into Window id `id` (window_delete calls it).
void text_regions_release_window(int id);
// Releases one region: 1, or 0 for an unknown or released number.
int text_region_free(int region);

// ---- The edit box ------------------------------------------------------------------------

// Opens the edit box on text region `region` over the caller's `text`, which holds at most
// `max_length` characters (its buffer has max_length + 1 bytes). The cursor starts at the
// end; the text at opening is saved for Escape. With `idle` the box takes its keys itself
// from the keyboard in an idle task; otherwise the caller hands them to edit_box_key. Does
// nothing while a box is open or when the region is unknown.
void edit_box_open(int region, char* text, int32_t max_length, edit_key_hook hook, int idle);
// Handles one key code (-1 or -2 when none arrived: only the caret blinks): characters 32 to
// 127 are inserted at the cursor, Backspace and Delete remove, Left, Right, Home and End move
// the cursor, Enter saves the text, Escape brings the saved text back. Redraws the field and
// the caret.
void edit_box_key(int key);
// Draws the field a last time without the caret, releases its region, stops the idle task
// and drops the saved text.
void edit_box_close();
// 1 while the edit box is open; its cursor position (0 when closed).
int edit_box_is_open();
int32_t edit_box_cursor();

// ---- The status bar ----------------------------------------------------------------------

// Loads the bar's pictures (`full` and `empty` PCX files of the same size, not remapped) and
// places the bar at (x, y) of window `id`: x -1 centres it in the current managed window,
// y -1 puts it 50 pixels above the window's bottom. Draws it empty. Pictures that cannot be
// loaded or differ in size leave the bar inactive. `name` only identifies the caller.
void status_bar_create(int id, const char* name, const char* full, const char* empty, int32_t x,
                       int32_t y);
// Shows `shown` (0.0 to 1.0) of the full picture from the left; `target` is recorded only.
// `name`, `file` and `line` only identify the caller.
void status_bar_set(const char* name, double shown, double target, const char* file, int line);
// Frees both pictures and deactivates the bar.
void status_bar_free();

// The bar's state for callers that look at it (tests, the installing screen).
struct status_bar_state {
    int active;
    int id;
    int32_t x, y, width, height;
    int32_t shown, start, target;  // columns
};
status_bar_state status_bar_get();
