// Renders fonts with FreeType: glyphs first into coverage pictures, then written by the writer
// of the chosen file format. 256 glyphs, characters 32 to 255 as Windows-1252, 0 to 31 as the
// PC's symbol and arrow glyphs.
#include "tools/font_render.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "db/font.h"

namespace {

constexpr int32_t GLYPH_COUNT = 256;

// The character each code stands for: 0 to 31 the PC's symbols, 32 to 255 Windows-1252.
// 0 is no character (an empty glyph).
const uint32_t CODE_POINTS[GLYPH_COUNT] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 0
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 8
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 16
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 24
    0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F,
    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F,
    0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F,
    0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F,
    0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F,
    0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E, 0x0000,
    0x20AC, 0x0000, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 128
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x0000, 0x017D, 0x0000,
    0x0000, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 144
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x0000, 0x017E, 0x0178,
    0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF,
    0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF,
    0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA, 0xCB, 0xCC, 0xCD, 0xCE, 0xCF,
    0xD0, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF,
    0xE0, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA, 0xEB, 0xEC, 0xED, 0xEE, 0xEF,
    0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF,
};
constexpr int32_t ARROW_UP = 24;
constexpr int32_t ARROW_DOWN = 25;

struct options {
    std::string font;
    int32_t size = 0;
    font_format format = font_format::bitmap;
};

// One rendered glyph: `width` × line-height coverage values (0 none, 255 full), in its cell.
struct glyph_image {
    int32_t width = 0;
    std::vector<uint8_t> coverage;
};

struct rendered_font {
    int32_t height = 0;        // line height: ascent and descent
    int32_t gap = 0;           // added after every glyph
    int32_t line_spacing = 0;  // the font's line gap, added below the line
    std::vector<glyph_image> glyphs;
};


// A plain triangle for an arrow the font lacks, pointing up or down, filling the middle of a
// square cell of the line height.
glyph_image arrow_glyph(int32_t height, int32_t ascent, bool up) {
    glyph_image g;
    int32_t size = (ascent * 2 / 3) | 1;  // odd, so the point is one pixel
    g.width = size + 2;
    g.coverage.assign(size_t(g.width * height), 0);
    int32_t rows = size / 2 + 1;
    int32_t top = ascent - size / 2 - rows / 2 - 1;
    if (top < 0) top = 0;
    for (int32_t r = 0; r < rows && top + r < height; r++) {
        int32_t half = up ? r : rows - 1 - r;
        for (int32_t x = 1 + size / 2 - half; x <= 1 + size / 2 + half; x++)
            g.coverage[size_t((top + r) * g.width + x)] = 255;
    }
    return g;
}

bool render(const options& o, rendered_font* out, std::string* error) {
    FT_Library library;
    if (FT_Init_FreeType(&library)) {
        *error = "FreeType did not start";
        return false;
    }
    FT_Face face;
    if (FT_New_Face(library, o.font.c_str(), 0, &face)) {
        FT_Done_FreeType(library);
        *error = "cannot read " + o.font + " as a TrueType or OpenType font";
        return false;
    }
    bool ok = !FT_Set_Pixel_Sizes(face, 0, FT_UInt(o.size));
    if (!ok) *error = o.font + " cannot be rendered at " + std::to_string(o.size) + " pixels";
    // The line: ascent above the baseline, descent below, rounded outward to whole pixels.
    int32_t ascent = int32_t((face->size->metrics.ascender + 63) >> 6);
    int32_t descent = int32_t((-face->size->metrics.descender + 63) >> 6);
    out->height = ascent + descent;
    int32_t line = int32_t((face->size->metrics.height + 32) >> 6);
    out->line_spacing = line > out->height ? line - out->height : 0;
    bool mono = o.format == font_format::bitmap;
    FT_Int32 load = mono ? FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME
                         : FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT;
    FT_Pixel_Mode mode = mono ? FT_PIXEL_MODE_MONO : FT_PIXEL_MODE_GRAY;
    // Cells are the glyphs' advances; the gap is the room every inked glyph leaves on its
    // right, so that it is spent between glyphs rather than inside each cell.
    struct placed {
        int32_t advance, left, top, width, rows, pitch;
        std::vector<uint8_t> bits;
        bool present;
    };
    std::vector<placed> glyphs(GLYPH_COUNT);
    int32_t gap = INT32_MAX;
    for (int32_t c = 0; ok && c < GLYPH_COUNT; c++) {
        placed& p = glyphs[size_t(c)];
        FT_UInt index = CODE_POINTS[c] ? FT_Get_Char_Index(face, CODE_POINTS[c]) : 0;
        p.present = index != 0;
        if (!p.present) continue;
        if (FT_Load_Glyph(face, index, load)) {
            p.present = false;
            continue;
        }
        FT_GlyphSlot slot = face->glyph;
        p.advance = int32_t((slot->advance.x + 32) >> 6);
        p.left = slot->bitmap_left;
        p.top = slot->bitmap_top;
        p.width = int32_t(slot->bitmap.width);
        p.rows = int32_t(slot->bitmap.rows);
        p.pitch = slot->bitmap.pitch < 0 ? -slot->bitmap.pitch : slot->bitmap.pitch;
        if (slot->bitmap.pixel_mode != mode) p.width = p.rows = 0;
        p.bits.assign(slot->bitmap.buffer, slot->bitmap.buffer + size_t(p.pitch * p.rows));
        if (p.width > 0 && c >= 32) {
            int32_t right = p.advance - (p.left > 0 ? p.left : 0) - p.width;
            if (right < gap) gap = right;
        }
    }
    if (ok && gap == INT32_MAX) {
        ok = false;
        *error = o.font + " has none of the Windows-1252 characters";
    }
    out->gap = ok && gap > 0 ? gap : 0;
    out->glyphs.assign(GLYPH_COUNT, glyph_image());
    for (int32_t c = 0; ok && c < GLYPH_COUNT; c++) {
        const placed& p = glyphs[size_t(c)];
        glyph_image& g = out->glyphs[size_t(c)];
        if (!p.present) {
            if (c == ARROW_UP || c == ARROW_DOWN) g = arrow_glyph(out->height, ascent, c == ARROW_UP);
            continue;
        }
        // Ink left of the pen moves into the cell; ink past the cell widens it.
        int32_t x0 = p.left > 0 ? p.left : 0;
        g.width = p.advance - out->gap;
        if (x0 + p.width > g.width) g.width = x0 + p.width;
        if (g.width < 0) g.width = 0;
        if (g.width > BITMAP_FONT_MAX_WIDTH) g.width = BITMAP_FONT_MAX_WIDTH;
        g.coverage.assign(size_t(g.width * out->height), 0);
        for (int32_t y = 0; y < p.rows; y++) {
            int32_t row = ascent - p.top + y;
            if (row < 0 || row >= out->height) continue;
            for (int32_t x = 0; x < p.width && x0 + x < g.width; x++) {
                const uint8_t* at = &p.bits[size_t(y * p.pitch)];
                g.coverage[size_t(row * g.width + x0 + x)] =
                    mono ? (at[x / 8] & (0x80 >> (x % 8)) ? 255 : 0) : at[x];
            }
        }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return ok;
}

void put32(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; i++) out.push_back(uint8_t(value >> (8 * i)));
}

// The bitmap font file: header, glyph table, then each glyph's rows of bits (most significant
// bit leftmost; coverage of half or more is ink).
std::vector<uint8_t> bitmap_font_file(const rendered_font& font) {
    std::vector<uint8_t> out, block;
    put32(out, GLYPH_COUNT);
    put32(out, uint32_t(font.height));
    put32(out, uint32_t(font.gap));
    put32(out, 0);
    put32(out, 0);
    for (const glyph_image& g : font.glyphs) {
        put32(out, uint32_t(g.width));
        put32(out, uint32_t(block.size()));
        int32_t bytes = (g.width + 7) / 8;
        for (int32_t y = 0; y < font.height; y++) {
            for (int32_t k = 0; k < bytes; k++) {
                uint8_t bits = 0;
                for (int32_t b = 0; b < 8 && k * 8 + b < g.width; b++)
                    if (g.coverage[size_t(y * g.width + k * 8 + b)] >= 128) bits |= uint8_t(0x80 >> b);
                block.push_back(bits);
            }
        }
    }
    out.insert(out.end(), block.begin(), block.end());
    return out;
}

void put_be(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; i--) out.push_back(uint8_t(value >> (8 * i)));
}

// A coverage of 0 to 255 as a level 0 (nothing) to 7 (the ink itself), rounded.
uint8_t coverage_level(uint8_t coverage) { return uint8_t((coverage * 7 + 127) / 255); }

// The anti-aliased font file, big-endian: "AAFF", height, spacing, space width and line
// spacing, then per glyph its width, its rows (from its first inked row down to the bottom
// of the character box, where the reader stands every glyph) and their offset, then the
// levels.
std::vector<uint8_t> aaf_font_file(const rendered_font& font) {
    std::vector<uint8_t> out = {'A', 'A', 'F', 'F'}, block;
    put_be(out, uint32_t(font.height), 2);
    put_be(out, uint32_t(font.gap), 2);
    put_be(out, uint32_t(font.glyphs[' '].width), 2);
    put_be(out, uint32_t(font.line_spacing), 2);
    for (const glyph_image& g : font.glyphs) {
        int32_t first = font.height;
        for (int32_t i = 0; i < g.width * font.height && first == font.height; i++)
            if (coverage_level(g.coverage[size_t(i)])) first = i / g.width;
        put_be(out, uint32_t(g.width), 2);
        put_be(out, uint32_t(font.height - first), 2);
        put_be(out, uint32_t(block.size()), 4);
        for (int32_t i = first * g.width; i < g.width * font.height; i++)
            block.push_back(coverage_level(g.coverage[size_t(i)]));
    }
    out.insert(out.end(), block.begin(), block.end());
    return out;
}

} // namespace

bool font_render_file(const std::string& font, int32_t size, font_format format, std::vector<uint8_t>* bytes,
                      std::string* error) {
    options o;
    o.font = font;
    o.size = size;
    o.format = format;
    rendered_font rendered;
    if (!render(o, &rendered, error)) return false;
    *bytes = format == font_format::bitmap ? bitmap_font_file(rendered) : aaf_font_file(rendered);
    return true;
}
