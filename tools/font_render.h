// Rendering TrueType and OpenType fonts with FreeType into the installer's font files: a
// bitmap font ("font%d.fon", one bit per pixel) or an anti-aliased font ("font%d.aaf",
// coverage levels 0 to 7). Shared by makefont and by instdb build.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int32_t FONT_RENDER_MIN_SIZE = 4;
constexpr int32_t FONT_RENDER_MAX_SIZE = 200;

// Output formats: one bit per pixel, or coverage levels rendered with anti-aliasing.
enum class font_format { bitmap, anti_aliased };

// The whole font file of `font` rendered at `size` pixels per em (FONT_RENDER_MIN_SIZE to
// FONT_RENDER_MAX_SIZE): 256 glyphs, characters 32 to 255 as Windows-1252, 0 to 31 as the
// PC's symbol and arrow glyphs. False with a reason in `error`.
bool font_render_file(const std::string& font, int32_t size, font_format format, std::vector<uint8_t>* bytes,
                      std::string* error);
