// The conversions instdb build makes of a product's pictures and fonts: PNG pictures into PCX
// on one colour table, TrueType fonts into the installer's font files. The Linux build does
// them with libpng, libimagequant and FreeType; a build without those libraries refuses them
// with a message that says what to give instead.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct product_palette_options {
    std::vector<std::array<uint8_t, 3>> keep; // colours the palette must hold exactly
    int32_t shade = 0;                        // 1 to 99: colours darkened to that brightness too
    bool dither = true;
};

// Converts the PNG pictures at `pngs` into PCX files (`pictures`, in the same order). With a
// colour table in `table` (the bytes of a color.pal) the pictures are mapped onto its palette;
// with `table` empty one palette is made from all of them together, as makepal --from-images
// does, and its colour-table file is put into `table`. False with a reason.
bool product_convert_pictures(const std::vector<std::string>& pngs, const product_palette_options& options,
                              std::vector<uint8_t>* table, std::vector<std::vector<uint8_t>>* pictures,
                              std::string* error);

// Renders a TrueType or OpenType font at `size` pixels into a bitmap font file or, with
// `anti_aliased`, an anti-aliased one, as makefont does.
bool product_render_font(const std::string& font, int32_t size, bool anti_aliased, std::vector<uint8_t>* bytes,
                         std::string* error);

// The sizes product_render_font takes.
constexpr int32_t PRODUCT_FONT_MIN_SIZE = 4;
constexpr int32_t PRODUCT_FONT_MAX_SIZE = 200;
