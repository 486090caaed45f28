// A PNG writer without a compression library: the image data goes into stored (uncompressed)
// deflate blocks, which any PNG reader takes. The Windows build's screen dumps and the icons of
// desktop entries use it; both are small enough that the size does not matter.
#pragma once

#include <cstddef>
#include <cstdint>

// PNG colour types this writer takes.
constexpr int PNG_STORED_PALETTE = 3;  // one byte per pixel, `palette` has 256 RGB entries
constexpr int PNG_STORED_RGBA = 6;     // four bytes per pixel: red, green, blue, alpha

// The whole PNG file of a width x height image (rows `pitch` bytes apart, top row first) in a
// buffer from malloc, its length in `length`; `palette` (768 bytes of 8-bit RGB) only for
// PNG_STORED_PALETTE. Null when memory runs out or the arguments make no image.
uint8_t* png_stored_image(int width, int height, int colour_type, const uint8_t* pixels,
                          int pitch, const uint8_t* palette, size_t* length);
