// The installer's own colours and drawing helpers, shared by the install panel and the
// completion screen: shaded lines and bevels on window buffers, translucent panels made from
// the pixels under them, and buttons whose pictures are bevelled copies of the panel.
#pragma once

#include <cstdint>

#include "app/sorted_dict.h"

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
screen_colors screen_colors_load(const sorted_dict* settings);
// The palette index nearest a colour of 5-bit components (0 to 31).
uint8_t palette_index_of(int32_t red, int32_t green, int32_t blue);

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
