// The PNG encoder of the Linux build, over libpng. libpng reports errors by jumping back to the
// setjmp point; nothing between holds a resource that would need releasing on the way.
#include "platform/png_encode.h"

#include <csetjmp>
#include <cstdio>
#include <png.h>

namespace {

// libpng prints its warnings to standard error unless given a handler.
void ignore_warning(png_structp, png_const_charp) {}

} // namespace

bool png_encode(FILE* file, int width, int height, const uint8_t* pixels, int pitch,
                const uint8_t* palette) {
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, ignore_warning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color colours[256];
    for (int i = 0; i < 256; i++) {
        const uint8_t* entry = palette + 3 * i;
        colours[i].red = png_byte((entry[0] & 63) << 2 | (entry[0] & 63) >> 4);
        colours[i].green = png_byte((entry[1] & 63) << 2 | (entry[1] & 63) >> 4);
        colours[i].blue = png_byte((entry[2] & 63) << 2 | (entry[2] & 63) >> 4);
    }
    png_set_PLTE(png, info, colours, 256);
    png_write_info(png, info);
    for (int y = 0; y < height; y++)
        png_write_row(png, pixels + ptrdiff_t(y) * pitch);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}
