// Text through one current font: a registry of font managers (each serves a range of font
// numbers with its own text operations), and the built-in manager of the bitmap fonts 0 to 9
// ("font%d.fon" from the file database). The window manager loads the bitmap fonts when it
// starts; the installer adds its anti-aliased fonts as a second manager; everything that
// writes text calls the font_ operations of the current font.
#pragma once

#include <cstdint>

constexpr int32_t FONT_MAX_MANAGERS = 10;
constexpr int32_t BITMAP_FONT_SLOTS = 10;  // bitmap fonts 0 to 9

// Bits of the colour word given to font_draw_text; bits 0 to 7 are the ink's palette index.
constexpr uint32_t FONT_INK_MASK = 0xFF;
constexpr uint32_t FONT_SHADOW = 0x10000;
constexpr uint32_t FONT_UNDERLINE = 0x20000;
constexpr uint32_t FONT_FIXED = 0x40000;

// Bitmap font files: 20-byte header (glyph count, line height, gap, 8 ignored bytes), one
// 8-byte entry per glyph (width, bitmap offset), then the bitmaps; 32-bit little-endian.
constexpr int32_t BITMAP_FONT_HEADER_SIZE = 20;
constexpr int32_t BITMAP_FONT_ENTRY_SIZE = 8;
// Files with a glyph wider or taller than the installer's 640 x 480 screen, or a gap wider,
// are refused: such a glyph could not be drawn anywhere on it.
constexpr int32_t BITMAP_FONT_MAX_WIDTH = 640;
constexpr int32_t BITMAP_FONT_MAX_HEIGHT = 480;

// The eight text operations of a font manager, in this order.
struct font_operations {
    // Draws `text` with its top-left at `buffer` (rows `pitch` bytes apart). Glyphs are drawn
    // whole while the pen stays within `width_limit` pixels of the start; nothing else is
    // clipped, so the caller passes a position with room for the text's height (plus one row
    // and column for the shadow).
    void (*draw_text)(uint8_t* buffer, const char* text, int32_t width_limit, int32_t pitch,
                      uint32_t colour);
    int32_t (*line_height)();
    int32_t (*text_width)(const char* text);
    int32_t (*glyph_width)(int32_t character);
    int32_t (*fixed_width)(const char* text);
    int32_t (*gap)();
    int32_t (*text_area)(const char* text);
    int32_t (*widest_cell)();
};

struct font_manager {
    int32_t lowest;   // font numbers lowest to highest, inclusive
    int32_t highest;
    void (*select)(int32_t font);
    font_operations operations;
};

// The registry. font_add_manager copies the descriptor: 0, or -1 when 10 managers exist,
// lowest is not below highest, or a number of the range is already served.
int font_add_manager(const font_manager* manager);
// 0, or -1 when no manager serves `font` or the current font is one of its numbers.
int font_remove_manager(int32_t font);
// Makes `font` current and calls its manager's select; a number no manager serves changes
// nothing.
void font_select(int32_t font);
// The current font number, -1 before any selection.
int32_t font_current();

// Text operations of the current font. Before any selection they draw nothing and measure 0.
void font_draw_text(uint8_t* buffer, const char* text, int32_t width_limit, int32_t pitch,
                    uint32_t colour);
int32_t font_line_height();
int32_t font_text_width(const char* text);      // sum of glyph width + gap
int32_t font_glyph_width(int32_t character);    // 0 for characters the font lacks
int32_t font_fixed_width(const char* text);     // characters × font_widest_cell()
int32_t font_gap();
int32_t font_text_area(const char* text);       // font_text_width × font_line_height
int32_t font_widest_cell();                     // gap + the widest glyph

// The bitmap font manager. Call bitmap_fonts_init after the file database is open: it loads
// "font0.fon" to "font9.fon" (a missing or damaged file leaves its slot empty), registers the
// manager for numbers 0 to 9 and selects the lowest loaded font; -1 when none loaded.
int bitmap_fonts_init();
// Loads "font%d.fon" into slot n, replacing what it held only when the file is sound: every
// count, size and offset is checked against the file's length. 0 or -1.
int bitmap_font_load(int32_t n);
// Reads "font%d.fon" as bitmap_font_load does without keeping it: 1 when it is sound, 0 when
// there is no such file, -1 when bitmap_font_load would refuse it, with `fault` naming why
// ("is cut short: ..."; a static text).
int bitmap_font_check(int32_t n, const char** fault);
// Makes slot n the current bitmap font when n is below 10 and the slot is loaded.
void bitmap_font_select(int32_t n);
// Releases every slot (window system shutdown). The manager stays registered.
void bitmap_fonts_exit();
