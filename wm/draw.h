// Pixel routines on 8-bit image buffers: fills, lines, outlines, bevels, pattern tiling,
// brightening, colour swaps and rectangle copies. The window manager, buttons, the video layer
// and the pointer call them with areas they have already clipped: no routine clips, allocates
// or checks its arguments, so every area must lie inside its buffer.
#pragma once

#include <cstdint>

// A buffer position is the address of the area's top-left pixel; pitch is the distance in
// bytes from one row to the next; widths and heights are in pixels and may be 0. Colours are
// palette indices; 0 is the transparent colour of the transparent copy.

// Fills width × height pixels with one colour.
void fill_rect(uint8_t* buffer, int32_t width, int32_t height, int32_t pitch, uint8_t colour);

// A line from (x1, y1) to (x2, y2), both end points included, relative to `buffer`. The same
// pixels are set whichever end is given first.
void draw_line(uint8_t* buffer, int32_t pitch, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
               uint8_t colour);

// The outline of the rectangle with inclusive edges, relative to `buffer`.
void draw_rect(uint8_t* buffer, int32_t pitch, int32_t left, int32_t top, int32_t right,
               int32_t bottom, uint8_t colour);

// A bevel: top and left edges in `first`, right and bottom edges in `second`. Light first
// draws a raised frame, dark first a sunken one.
void draw_shaded_rect(uint8_t* buffer, int32_t pitch, int32_t left, int32_t top, int32_t right,
                      int32_t bottom, uint8_t first, uint8_t second);

// Tiles a pattern picture (16-bit little-endian width and height, then width × height pixels)
// over the area so that its top-left pixel shows pattern pixel (phase_x mod width,
// phase_y mod height); negative phases count from the other side. An empty pattern draws
// nothing.
void tile_pattern(uint8_t* buffer, int32_t width, int32_t height, int32_t pitch,
                  const uint8_t* pattern, int32_t phase_x, int32_t phase_y);

// Brightens every pixel through the colour model's intensity table (level 147). Call after
// the colour model is loaded (db/color.h).
void shade_area(uint8_t* buffer, int32_t width, int32_t height, int32_t pitch);

// Exchanges colours a and b in the area.
void swap_colours(uint8_t* buffer, int32_t width, int32_t height, int32_t pitch, uint8_t a,
                  uint8_t b);

// Copies width × height pixels. Source and destination must not overlap.
void copy_rect(const uint8_t* source, int32_t width, int32_t height, int32_t source_pitch,
               uint8_t* destination, int32_t destination_pitch);

// Copies width × height pixels except where the source pixel is 0, which leaves the
// destination pixel as it was. Source and destination must not overlap.
void copy_rect_transparent(const uint8_t* source, int32_t width, int32_t height,
                           int32_t source_pitch, uint8_t* destination,
                           int32_t destination_pitch);

// Sets `count` bytes to `value`.
void fill_bytes(uint8_t* destination, uint8_t value, int32_t count);

// Stores the 32-bit `value` `count` times from `destination` on (native byte order; the
// address needs no particular alignment).
void fill_words(void* destination, uint32_t value, int32_t count);
