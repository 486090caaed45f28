// Reading pictures for the product-maker tools (makepcx, makepal): any PNG (palette, grey,
// RGB, with or without alpha, 8 or 16 bits) as 8-bit red, green, blue, alpha, and the palette
// of an indexed-colour PNG.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct rgba_image {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;  // width × height × 4: red, green, blue, alpha

    const uint8_t* at(size_t i) const { return &pixels[i * 4]; }
    size_t count() const { return size_t(width) * size_t(height); }
};

// Alpha below half marks a transparent pixel (it becomes index 0 in a picture).
constexpr uint8_t TRANSPARENT_BELOW = 128;

// False with "cannot read PATH", "PATH is not a PNG file", "PATH is damaged" or the like in
// `error`.
bool png_read_rgba(const std::string& path, rgba_image* image, std::string* error);
// The 256 entries of an indexed-colour PNG's palette (768 bytes); entries past its end are
// black and marked in `skip` (256 bytes). False as above, or "PATH has no palette ...".
bool png_read_palette(const std::string& path, uint8_t* palette, uint8_t* skip, std::string* error);
