// Writes 8-bit palette images as PNG files, for screen dumps that a person or a review tool
// looks at. The screen-dump writer (wm/screen_dump.cpp) calls it; libpng stays behind this
// interface.
#pragma once

#include <cstdint>

// Writes `pixels` (width x height palette indexes, rows `pitch` bytes apart) to the file at
// `path` (Windows form, through the host layer) as a PNG of colour type "palette" with 256
// entries. `palette` holds 256 entries of red, green, blue, 6 bits each (0 to 63); each is
// widened to 8 bits so that 63 becomes 255. 0, or -1 (a partly written file is removed).
int png_write_indexed(const char* path, int width, int height, const uint8_t* pixels, int pitch,
                      const uint8_t* palette);
