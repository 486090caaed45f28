// Anti-aliased fonts: "font0.aaf" to "font15.aaf" from the file database, whose glyph pixels
// are coverage levels blended over the destination through the colour model's blend tables.
// The installer calls aaf_init once the window system is up and, when it returns 0, hands
// aaf_font_manager to font_add_manager (db/font.h), so that fonts 100 to 110 draw through the
// font_ calls; aaf_exit runs in its clean-up.
#pragma once

#include <cstdint>

#include "db/font.h"

constexpr int32_t AAF_FONT_FILES = 16;    // font0.aaf to font15.aaf
constexpr int32_t AAF_FIRST_NUMBER = 100; // font number of font0.aaf
constexpr int32_t AAF_LAST_NUMBER = 110;  // the highest number the manager serves

// File layout, all integers big-endian: "AAFF", height, spacing, space width and line spacing
// (16-bit signed), 256 glyph entries (width and rows 16-bit signed, offset 32-bit into the
// glyph pixels), then the glyph pixels: per glyph rows × width bytes, row by row from the top,
// each a coverage level 0 to 15.
constexpr int32_t AAF_HEADER_SIZE = 12;
constexpr int32_t AAF_GLYPHS = 256;
constexpr int32_t AAF_ENTRY_SIZE = 8;
constexpr int32_t AAF_PIXELS_OFFSET = AAF_HEADER_SIZE + AAF_GLYPHS * AAF_ENTRY_SIZE;  // 2060
constexpr uint8_t AAF_MAGIC[4] = {'A', 'A', 'F', 'F'};
// Level 0 leaves the destination, 1 to 6 mix the ink in by sevenths, 7 is the ink, 8 to 15
// the ink brightened.
constexpr int32_t AAF_LEVELS = 16;
constexpr int32_t AAF_FULL_COVERAGE = 7;

// The screen: a glyph or character box larger than it cannot be drawn anywhere on it.
constexpr int32_t AAF_MAX_WIDTH = 640;
constexpr int32_t AAF_MAX_HEIGHT = 480;

// Loads every font file; 0 when at least one loaded (the lowest-numbered is then current),
// -1 when none did. Fonts loaded before are released first.
int aaf_init();
// Releases every font; the text operations then draw nothing and measure 0 until the next
// aaf_init.
void aaf_exit();
// Loads "font%d.aaf" into record `index` (0 to 15), replacing what it held only when the file
// is sound: magic, header, glyph table and pixels read in full; every glyph inside the pixel
// block, no taller than the box, its levels 0 to 15; no negative size and nothing larger
// than the screen. 0 or -1; a refused file writes a debug line.
int aaf_load(int32_t index);
// Reads "font%d.aaf" as aaf_load does without keeping it: 1 when it is sound, 0 when there is
// no such file, -1 when aaf_load would refuse it, with `fault` naming why ("has a glyph
// wider than the screen"; a static text).
int aaf_check(int32_t index, const char** fault);
// Makes font `number` (100 + file index) current when it is loaded; otherwise nothing changes.
void aaf_select(int32_t number);

// The eight text operations of the current font (db/font.h describes their arguments). Glyphs
// sit on the bottom of the character box: a glyph of r rows fills box rows height − r to
// height − 1. The caller's buffer needs the box's height below the start (one more row and
// column with the shadow bit).
void aaf_draw(uint8_t* destination, const char* text, int32_t width_limit, int32_t pitch,
              uint32_t colour);
int32_t aaf_line_height();                      // height + line spacing
int32_t aaf_text_width(const char* text);       // sum of (character width + spacing)
int32_t aaf_char_width(int32_t character);      // space width for 32, else the glyph's width
int32_t aaf_fixed_text_width(const char* text); // characters × aaf_cell_width()
int32_t aaf_char_spacing();
int32_t aaf_text_area(const char* text);        // aaf_text_width × aaf_line_height
int32_t aaf_cell_width();  // spacing + the larger of the space width and the widest glyph

// Numbers 100 to 110, aaf_select and the eight operations above.
extern const font_manager aaf_font_manager;
