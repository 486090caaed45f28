// Colour reduction for the product-maker tools, with libimagequant: one palette for a set of
// pictures (makepal --from-images, makepcx), pictures mapped onto a given palette with or
// without dithering, and pictures that already have few colours kept exactly. Index 0 is
// always the transparent value and black in the palette: opaque pixels use 1 to 255.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/png_image.h"

constexpr int32_t QUANT_OPAQUE_COLOURS = 255;  // indices 1 to 255

typedef std::array<uint8_t, 3> rgb_colour;

// When the opaque pixels (alpha at least half) have at most 255 colours: `palette` (768
// bytes) gets them at 1 to n in the order they first appear, everything else black; every
// pixel's index goes to `indices` (transparent pixels 0). False when there are more.
bool quant_exact(const rgba_image& image, uint8_t* palette, std::vector<uint8_t>* indices);

// A palette for all `images` together: 0 black, then at most 255 colours that libimagequant
// picks from their opaque pixels, the `fixed` colours among them exactly. The colours are
// limited to 6 bits a component (what the colour table holds), widened back to 8 bits; unused
// entries are black. With `shade_percent` above 0 the pictures' colours darkened to that
// brightness count too (at a quarter of the weight), for panels that shade a background.
// `used` (may be null) gets the number of entries used after 0.
bool quant_palette(const std::vector<const rgba_image*>& images, const std::vector<rgb_colour>& fixed,
                   int32_t shade_percent, uint8_t* palette, int32_t* used, std::string* error);

// Maps every opaque pixel onto the nearest entry of `palette` (768 bytes, 8-bit components)
// among 1 to 255 whose `usable` byte is non-zero (dithered when asked), transparent pixels to
// 0. False with a reason when no entry is usable or the quantiser fails.
bool quant_remap(const rgba_image& image, const uint8_t* palette, const uint8_t* usable, bool dither,
                 std::vector<uint8_t>* indices, std::string* error);

// A 6-bit component widened to 8 bits as the colour table's readers do (63 becomes 255).
inline uint8_t quant_widen(uint8_t six_bits) { return uint8_t(six_bits << 2 | six_bits >> 4); }
