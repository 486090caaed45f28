// The text regions as the widget module's own files see them (the edit box draws into one).
#pragma once

#include <cstdint>

struct text_region {
    int32_t window;  // Window id
    int32_t in_use;
    int32_t x, y;
    int32_t width;   // one more with the shadow bit
    int32_t height;  // the font's line height, one more with the shadow bit
    int32_t alignment;
    int32_t colour;
    int32_t background;
    int32_t font;
};

// The record of region number `region` (from 1), or null when unknown or released.
const text_region* text_region_record(int region);
// Closes an open edit box and drops its saved text (widgets_exit).
void edit_box_release();
