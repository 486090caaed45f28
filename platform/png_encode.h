// The PNG encoder behind png_write_indexed: one per host (libpng on Linux, stored blocks on
// Windows). Used only by platform/png_write.cpp.
#pragma once

#include <cstdint>
#include <cstdio>

// Writes a PNG of colour type "palette" with 256 entries to `file`: `pixels` holds width x
// height indexes, rows `pitch` bytes apart (1 <= width, height <= 65535, pitch >= width);
// `palette` holds 256 entries of 6-bit red, green and blue, widened so that 63 becomes 255.
// False when writing failed.
bool png_encode(FILE* file, int width, int height, const uint8_t* pixels, int pitch,
                const uint8_t* palette);
