// The picture and font conversions of instdb build: PNG pictures read with libpng, one palette
// for all of them made with libimagequant (or a given colour table's palette), PCX files
// written on it, and TrueType fonts rendered with FreeType, as makepal, makepcx and makefont do.
#include "tools/product_assets.h"

#include <cstring>
#include <initializer_list>

#include "db/color.h"
#include "tools/colour_table_file.h"
#include "tools/font_render.h"
#include "tools/pcx_write.h"
#include "tools/png_image.h"
#include "tools/quantise.h"

namespace {

// The darkest opaque colour, kept in every palette made from pictures (as makepal does), so
// that the colour model matches black to it rather than to the transparent index 0.
const rgb_colour NEAR_BLACK = {4, 4, 4};



} // namespace

bool product_convert_pictures(const std::vector<std::string>& pngs, const product_palette_options& options,
                              std::vector<uint8_t>* table, std::vector<std::vector<uint8_t>>* pictures,
                              std::string* error) {
    std::vector<rgba_image> images(pngs.size());
    for (size_t i = 0; i < pngs.size(); i++) {
        if (!png_read_rgba(pngs[i], &images[i], error)) return false;
        if (images[i].width > 65535 || images[i].height > 65535) {
            *error = pngs[i] + " is too large for a PCX picture";
            return false;
        }
    }
    if (table->empty()) {
        std::vector<const rgba_image*> all;
        for (const rgba_image& image : images) all.push_back(&image);
        std::vector<rgb_colour> fixed = {NEAR_BLACK};
        fixed.insert(fixed.end(), options.keep.begin(), options.keep.end());
        uint8_t palette[COLOR_PALETTE_BYTES];
        uint8_t skip[256];
        int32_t used = 0;
        if (!quant_palette(all, fixed, options.shade, palette, &used, error)) return false;
        for (int i = 0; i < 256; i++) skip[i] = i > used;
        if (colortable_from_palette(palette, skip) != 0) {
            *error = "out of memory making the colour table";
            return false;
        }
        *table = colour_table_file(skip);
    }
    if (table->size() < size_t(COLOR_PALETTE_BYTES + COLOR_INVERSE_SIZE)) {
        *error = "color.pal is too short to be a colour table";
        return false;
    }
    uint8_t palette[COLOR_PALETTE_BYTES];
    uint8_t usable[256];
    for (int i = 0; i < 256; i++) {
        const uint8_t* rgb = &(*table)[size_t(i * 3)];
        bool valid = rgb[0] <= COLOR_MAX_COMPONENT && rgb[1] <= COLOR_MAX_COMPONENT && rgb[2] <= COLOR_MAX_COMPONENT;
        usable[i] = valid && i > 0;
        for (int k = 0; k < 3; k++) palette[i * 3 + k] = valid ? quant_widen(rgb[k]) : 0;
    }
    pictures->clear();
    for (size_t i = 0; i < images.size(); i++) {
        std::vector<uint8_t> indices;
        if (!quant_remap(images[i], palette, usable, options.dither, &indices, error)) {
            *error = pngs[i] + ": " + *error;
            return false;
        }
        pictures->push_back(pcx_encode(indices.data(), images[i].width, images[i].height, palette));
    }
    return true;
}

bool product_render_font(const std::string& font, int32_t size, bool anti_aliased, std::vector<uint8_t>* bytes,
                         std::string* error) {
    return font_render_file(font, size, anti_aliased ? font_format::anti_aliased : font_format::bitmap, bytes,
                            error);
}
