// The installer's own drawing helpers and its keyboard focus ring, shared by the install panel
// and the completion screen: shaded lines and bevels on window buffers, translucent panels
// made from the pixels under them, buttons whose pictures are bevelled copies of the panel,
// and the ring of focusable controls that Tab and the arrow keys walk.
#pragma once

#include <cstdint>

// ---- Colours ---------------------------------------------------------------------------------

// The screens' colours as palette indices of the current colour model: "Startup" "TextColor",
// "TextHighlightColor" and "ControlHightlightColor" (the focus frame), each a colour name;
// an absent key gives (26, 26, 26), (31, 31, 11), (31, 31, 11), a name the table lacks
// (26, 26, 26), (31, 31, 31), (31, 31, 11). Read again by each screen, after its background
// has set the colour model.
struct screen_colors {
    uint8_t text;
    uint8_t highlight;
    uint8_t focus;
};
screen_colors screen_colors_load();
// The palette index nearest a colour of 5-bit components (0 to 31).
uint8_t palette_index_of(int32_t red, int32_t green, int32_t blue);

// ---- Drawing helpers ------------------------------------------------------------------------

// Shades one palette index by `factor` through the colour model's intensity table (1.0 leaves
// it, 0.6 darkens to 60 %).
uint8_t shade_index(uint8_t index, double factor);
// Shades every pixel of the straight line from (x0, y0) to (x1, y1), both ends included.
void shade_line(uint8_t* buffer, int32_t row_length, int32_t x0, int32_t y0, int32_t x1,
                int32_t y1, double factor);
// Top and left edges by `top_left`, bottom and right edges by `bottom_right`.
void bevel_rect(uint8_t* buffer, int32_t row_length, int32_t x, int32_t y, int32_t width,
                int32_t height, double top_left, double bottom_right);
// `thickness` nested bevel_rects, each one pixel further in on every side.
void bevel_frame(uint8_t* buffer, int32_t row_length, int32_t x, int32_t y, int32_t width,
                 int32_t height, int32_t thickness, double top_left, double bottom_right);
// Creates the managed window `name` over the current window, fills it with the current
// window's pixels under it shaded by `brightness` and gives it a raised three-pixel bevel;
// the current window stays current. 1, or 0 when the window cannot be created.
int translucent_panel(const char* name, int32_t x, int32_t y, int32_t width, int32_t height,
                      double brightness, int32_t window_flags);
// A managed button of the current window whose released picture is the window's pixels under
// it with a raised frame and whose pressed picture has a sunken one. 1, or 0 on failure.
int bevel_button(const char* name, int32_t x, int32_t y, int32_t width, int32_t height,
                 int32_t button_flags, int32_t row_length);

// ---- Focus ring -----------------------------------------------------------------------------

constexpr int FOCUS_SLOTS = 32;
constexpr int FOCUS_NAME_SIZE = 32;

// A control's key handler: takes a key code, returns what the control made of it.
typedef int (*focus_key_handler)(int key);

// Frees every slot and takes the current window's width and the frame colours. 1.
int focus_ring_reset();
// Adds a control whose frame is the rectangle given (window coordinates); one of the same name
// is replaced in its slot. The slot, or -1 when all are taken. The entry in slot 0 becomes
// current.
int focus_add(const char* name, int32_t x, int32_t y, int32_t width, int32_t height,
              focus_key_handler handler);
// The remaining count, or -1 when no entry has the name.
int focus_remove(const char* name);
// Makes entry `index` current (below 0: the last; at or past the count: the first) and redraws
// both frames. The current index.
int focus_select(int index);
int focus_previous();
int focus_next();
// The new current index, or -1 when no entry has the name.
int focus_by_name(const char* name);
// A press of the left button inside an entry's frame makes it current first; then the key goes
// to the current entry's handler. The handler's result, or 0.
int focus_dispatch(int key);
// Removes every entry. 1.
int focus_clear();
// The current entry's name, or null.
const char* focus_current_name();
// The current slot (-1 when none) and the number of entries.
int focus_current();
int focus_count();
