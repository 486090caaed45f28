// PNG pictures read through libpng for the product-maker tools, every colour type widened or
// narrowed to 8-bit red, green, blue, alpha.
#include "tools/png_image.h"

#include <png.h>

#include <cstdio>

namespace {

// libpng reports errors by a long jump; everything that needs releasing lives outside it.
bool read_rows(png_structp png, png_infop info, rgba_image* image) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_info(png, info);
    png_set_expand(png);  // palette to RGB, grey below 8 bits to 8, tRNS to alpha
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    uint32_t width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    if (width == 0 || height == 0 || width > 16384 || height > 16384 ||
        png_get_rowbytes(png, info) != size_t(width) * 4)
        return false;
    image->width = int32_t(width);
    image->height = int32_t(height);
    image->pixels.assign(size_t(width) * height * 4, 0);
    for (int pass = 0; pass < passes; pass++)
        for (uint32_t y = 0; y < height; y++) png_read_row(png, &image->pixels[size_t(y) * width * 4], nullptr);
    png_read_end(png, nullptr);
    return true;
}

} // namespace

bool png_read_rgba(const std::string& path, rgba_image* image, std::string* error) {
    FILE* file = fopen(path.c_str(), "rb");
    if (!file) {
        *error = "cannot read " + path;
        return false;
    }
    uint8_t signature[8];
    if (fread(signature, 1, 8, file) != 8 || png_sig_cmp(signature, 0, 8) != 0) {
        fclose(file);
        *error = path + " is not a PNG file";
        return false;
    }
    rewind(file);
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = info != nullptr;
    if (ok) {
        png_init_io(png, file);
        ok = read_rows(png, info, image);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    fclose(file);
    if (!ok) *error = path + " is damaged or larger than 16384 pixels a side";
    return ok;
}
