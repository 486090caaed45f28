// PNG pictures read through libpng for the product-maker tools: every colour type widened or
// narrowed to 8-bit red, green, blue, alpha, and the palette of an indexed-colour PNG.
#include "tools/png_image.h"

#include <png.h>

#include <cstdio>

namespace {

// Reads what it needs from an opened PNG: null, or the fault to put after the file's path.
typedef const char* (*png_body)(png_structp png, png_infop info, void* out);

// libpng reports errors by a long jump; everything that needs releasing lives outside it.
const char* run_body(png_structp png, png_infop info, FILE* file, png_body body, void* out) {
    if (setjmp(png_jmpbuf(png))) return " is damaged";
    png_init_io(png, file);
    png_read_info(png, info);
    return body(png, info, out);
}

bool with_png(const std::string& path, png_body body, void* out, std::string* error) {
    FILE* file = fopen(path.c_str(), "rb");
    if (!file) {
        *error = "cannot read " + path;
        return false;
    }
    uint8_t signature[8];
    const char* fault = nullptr;
    if (fread(signature, 1, 8, file) != 8 || png_sig_cmp(signature, 0, 8) != 0) {
        fault = " is not a PNG file";
    } else {
        rewind(file);
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png ? png_create_info_struct(png) : nullptr;
        fault = info ? run_body(png, info, file, body, out) : " cannot be read: no memory";
        png_destroy_read_struct(&png, &info, nullptr);
    }
    fclose(file);
    if (fault) *error = path + fault;
    return !fault;
}

const char* read_rgba(png_structp png, png_infop info, void* out) {
    rgba_image* image = static_cast<rgba_image*>(out);
    png_set_expand(png);  // palette to RGB, grey below 8 bits to 8, tRNS to alpha
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    uint32_t width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    if (width == 0 || height == 0 || width > 16384 || height > 16384 ||
        png_get_rowbytes(png, info) != size_t(width) * 4)
        return " is larger than 16384 pixels a side";
    image->width = int32_t(width);
    image->height = int32_t(height);
    image->pixels.assign(size_t(width) * height * 4, 0);
    for (int pass = 0; pass < passes; pass++)
        for (uint32_t y = 0; y < height; y++) png_read_row(png, &image->pixels[size_t(y) * width * 4], nullptr);
    png_read_end(png, nullptr);
    return nullptr;
}

struct palette_out {
    uint8_t* palette;
    uint8_t* skip;
};

const char* read_palette(png_structp png, png_infop info, void* out) {
    const palette_out* to = static_cast<const palette_out*>(out);
    png_colorp colours = nullptr;
    int count = 0;
    if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE || !png_get_PLTE(png, info, &colours, &count) ||
        count <= 0)
        return " has no palette (save it as an indexed-colour PNG)";
    for (int i = 0; i < 256; i++) {
        to->skip[i] = i >= count;
        to->palette[i * 3] = i < count ? colours[i].red : 0;
        to->palette[i * 3 + 1] = i < count ? colours[i].green : 0;
        to->palette[i * 3 + 2] = i < count ? colours[i].blue : 0;
    }
    return nullptr;
}

} // namespace

bool png_read_rgba(const std::string& path, rgba_image* image, std::string* error) {
    return with_png(path, read_rgba, image, error);
}

bool png_read_palette(const std::string& path, uint8_t* palette, uint8_t* skip, std::string* error) {
    palette_out out = {palette, skip};
    return with_png(path, read_palette, &out, error);
}
