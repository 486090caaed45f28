// Pictures by file name: loading a PCX picture into an Image buffer while keeping its palette
// in one shared buffer, and turning a picture's pixel values into the current colour model's.
// The managed windows (backgrounds), the status bar and the screens call these.
#pragma once

#include <cstddef>
#include <cstdint>

// Loads a picture whose name ends in ".pcx" (any letter case) with pcx_load, its palette going
// to picture_palette() (which keeps the previous picture's palette when the file has none).
// The Image buffer comes from the tracked allocator; free it with tracked_free. Null for any
// other name, a name without ".", or a file pcx_load refuses.
uint8_t* load_picture(const char* name, int32_t* width, int32_t* height);
// load_picture that hands the fault to the caller: on null, `fault` holds words that follow
// the file's name in a message (ui/pcx.h; PCX_FAULT_SIZE bytes are enough).
uint8_t* load_picture_checked(const char* name, int32_t* width, int32_t* height, char* fault,
                              size_t fault_size);
// load_picture, then remap_picture with picture_palette(); null when the load failed.
uint8_t* load_picture_remapped(const char* name, int32_t* width, int32_t* height);
// The shared 768-byte palette of the last picture loaded (8-bit red, green, blue), all black
// before the first.
uint8_t* picture_palette();
// Rewrites width × height pixels (pitch = width) from `palette`'s colours (768 bytes, 8-bit
// components) to the indices the current inverse table (db/color.h) gives for them. Pixel
// value 0 stays 0: it is the transparent value of every transparent copy.
void remap_picture(uint8_t* pixels, const uint8_t* palette, int32_t width, int32_t height);
