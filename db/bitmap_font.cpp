// The bitmap font manager: fonts 0 to 9 loaded from "font%d.fon" through the file database,
// and their text operations (drawing into 8-bit buffers, measuring). The window manager loads
// them at start-up and releases them at exit; text reaches them through db/font.h.
#include <cstdio>
#include <cstring>

#include "db/color.h"
#include "db/file_db.h"
#include "db/font.h"
#include "db/memory.h"

namespace {

// A bitmap has height rows of row_bytes(width) bytes each, starting at offset within bitmaps.
struct glyph {
    int32_t width;
    uint32_t offset;  // of the bitmap within the block
};

// gap is added after each glyph. widest plus gap is the cell of fixed-width text.
struct bitmap_font {
    int32_t count;  // 0: the slot is empty
    int32_t height;
    int32_t gap;
    int32_t widest;  // the largest glyph width
    glyph* glyphs;
    uint8_t* bitmaps;
};

// Slots are indexed by font number. Every text operation reads current_slot. registered keeps
// font_add_manager to one call across repeated bitmap_fonts_init calls.
bitmap_font slots[BITMAP_FONT_SLOTS];
int32_t current_slot;
bool registered;

// Font files are little-endian, unlike the archive's big-endian tables.
uint32_t read_le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// For example, a width of 9 gives 2 bytes and a width of 0 gives 0.
int32_t row_bytes(int32_t width) { return (width + 7) / 8; }

// Zeroing marks the slot empty (count 0), so releasing it again does nothing.
void release(bitmap_font* font) {
    if (font->glyphs) heap_free(font->glyphs);
    if (font->bitmaps) heap_free(font->bitmaps);
    memset(font, 0, sizeof *font);
}

// Reads and checks one font file. Every size comes from the file, so each is compared with
// what the file really holds before anything is allocated or read. A text naming the fault,
// or null when the font is sound.
const char* load_from(fdb_stream* stream, bitmap_font* font) {
    const char* const CUT_SHORT = "is cut short: the glyph table or the bitmaps end early";
    int64_t length = fdb_filelength(stream);
    uint8_t header[BITMAP_FONT_HEADER_SIZE];
    if (length < BITMAP_FONT_HEADER_SIZE ||
        fdb_fread(header, BITMAP_FONT_HEADER_SIZE, 1, stream) != 1)
        return "is cut short: it ends inside the header";
    uint32_t count = read_le32(header);
    uint32_t height = read_le32(header + 4);
    uint32_t gap = read_le32(header + 8);
    int64_t after_header = length - BITMAP_FONT_HEADER_SIZE;
    if (count == 0) return "is damaged: it holds no glyph";
    // The table must fit after the header before the glyph array is allocated.
    if (int64_t(count) * BITMAP_FONT_ENTRY_SIZE > after_header) return CUT_SHORT;
    if (height > uint32_t(BITMAP_FONT_MAX_HEIGHT)) return "has glyphs taller than the screen";
    if (gap > uint32_t(BITMAP_FONT_MAX_WIDTH)) return "has a gap wider than the screen";
    font->count = int32_t(count);
    font->height = int32_t(height);
    font->gap = int32_t(gap);

    font->glyphs = static_cast<glyph*>(heap_alloc(size_t(count) * sizeof(glyph)));
    if (!font->glyphs) return "is too large for the memory left";
    // The glyph array doubles as the read buffer. Entry i is read before glyph i overwrites the
    // same 8 bytes.
    uint8_t* raw = reinterpret_cast<uint8_t*>(font->glyphs);
    if (fdb_fread(raw, BITMAP_FONT_ENTRY_SIZE, int32_t(count), stream) != int32_t(count)) return CUT_SHORT;
    // The entries are read in place: each 8 raw bytes become one glyph of the same size.
    static_assert(sizeof(glyph) == BITMAP_FONT_ENTRY_SIZE, "entries are converted in place");
    for (uint32_t i = 0; i < count; i++) {
        uint32_t width = read_le32(raw + i * 8);
        uint32_t offset = read_le32(raw + i * 8 + 4);
        if (width > uint32_t(BITMAP_FONT_MAX_WIDTH)) return "has a glyph wider than the screen";
        font->glyphs[i] = glyph{int32_t(width), offset};
        if (int32_t(width) > font->widest) font->widest = int32_t(width);
    }
    // The block ends with the last glyph's bitmap; every other bitmap must lie inside it.
    const glyph& last = font->glyphs[count - 1];
    // For example, a last glyph at offset 1000 with width 10 and height 16 gives 1000 + 2 × 16 =
    // 1032 bytes. That must fit in what follows the glyph table.
    int64_t block = int64_t(last.offset) + int64_t(row_bytes(last.width)) * font->height;
    if (block > after_header - int64_t(count) * BITMAP_FONT_ENTRY_SIZE) return CUT_SHORT;
    for (uint32_t i = 0; i < count; i++) {
        const glyph& g = font->glyphs[i];
        if (int64_t(g.offset) + int64_t(row_bytes(g.width)) * font->height > block)
            return "is damaged: a glyph's bitmap lies outside the bitmaps";
    }
    // At least 1 byte is asked for even when every glyph is 0 pixels wide.
    font->bitmaps = static_cast<uint8_t*>(heap_alloc(size_t(block > 0 ? block : 1)));
    if (!font->bitmaps) return "is too large for the memory left";
    if (block > 0 && fdb_fread(font->bitmaps, int32_t(block), 1, stream) != 1) return CUT_SHORT;
    return nullptr;
}

// Bits are read most significant first. A clear bit leaves the pixel as it was. In a glyph 10
// wide, byte 1 uses only its first 2 bits.
void draw_glyph(const bitmap_font& font, const glyph& g, uint8_t* at, int32_t pitch, uint8_t ink) {
    const uint8_t* bits = font.bitmaps + g.offset;
    int32_t bytes = row_bytes(g.width);
    for (int32_t y = 0; y < font.height; y++, bits += bytes, at += pitch) {
        for (int32_t k = 0; k < bytes; k++) {
            uint8_t byte = bits[k];
            if (!byte) continue;
            int32_t end = g.width - k * 8 < 8 ? g.width - k * 8 : 8;
            for (int32_t bit = 0; bit < end; bit++)
                if (byte & (0x80 >> bit)) at[k * 8 + bit] = ink;
        }
    }
}

int32_t bitmap_widest_cell() {
    const bitmap_font& font = slots[current_slot];
    return font.count ? font.gap + font.widest : 0;
}

void bitmap_draw_text(uint8_t* buffer, const char* text, int32_t width_limit, int32_t pitch,
                      uint32_t colour) {
    const bitmap_font& font = slots[current_slot];
    if (!font.count) return;
    // The shadow is drawn first, one pixel down and right. Its ink is replaced by color_match(0),
    // and the shadow flag is cleared so the recursion stops after one level. The real text is then
    // drawn over it.
    if (colour & FONT_SHADOW) {
        uint32_t shadow = (colour & ~(FONT_SHADOW | FONT_INK_MASK)) | color_match(0);
        bitmap_draw_text(buffer + pitch + 1, text, width_limit, pitch, shadow);
    }
    uint8_t ink = uint8_t(colour & FONT_INK_MASK);
    bool fixed = colour & FONT_FIXED;
    int32_t cell = bitmap_widest_cell();
    int32_t x = 0;
    for (const uint8_t* p = reinterpret_cast<const uint8_t*>(text); *p; p++) {
        // A character beyond the glyph count is skipped and does not advance.
        if (*p >= font.count) continue;
        const glyph& g = font.glyphs[*p];
        // In fixed mode the glyph is centred in its cell. For example, widest 12 and width 6 put
        // it 3 pixels in.
        int32_t draw_at = fixed ? x + (cell - font.gap - g.width) / 2 : x;
        int32_t next = fixed ? x + cell : x + g.width + font.gap;
        // Drawing stops before the first glyph that would end past width_limit, so no glyph is
        // drawn in part.
        if (next > width_limit) break;
        draw_glyph(font, g, buffer + draw_at, pitch, ink);
        x = next;
    }
    // The underline fills the last pixel row for the width advanced, gaps included.
    if ((colour & FONT_UNDERLINE) && font.height > 0 && x > 0)
        memset(buffer + intptr_t(font.height - 1) * pitch, ink, size_t(x));
}

int32_t bitmap_line_height() { return slots[current_slot].height; }

// The gap after the last glyph is counted too. Characters that bitmap_draw_text skips add nothing
// here.
int32_t bitmap_text_width(const char* text) {
    const bitmap_font& font = slots[current_slot];
    int32_t width = 0;
    for (const uint8_t* p = reinterpret_cast<const uint8_t*>(text); *p; p++)
        if (*p < font.count) width += font.glyphs[*p].width + font.gap;
    return width;
}

int32_t bitmap_glyph_width(int32_t character) {
    const bitmap_font& font = slots[current_slot];
    return character >= 0 && character < font.count ? font.glyphs[character].width : 0;
}

// This counts every byte, including those that bitmap_draw_text skips.
int32_t bitmap_fixed_width(const char* text) {
    return int32_t(strlen(text)) * bitmap_widest_cell();
}

int32_t bitmap_gap() { return slots[current_slot].gap; }

// The width and height come through font_text_width and font_line_height from db/font.h, not
// through this file's functions directly.
int32_t bitmap_text_area(const char* text) { return font_text_width(text) * font_line_height(); }

// The range 0 to BITMAP_FONT_SLOTS - 1 matches the numbers that bitmap_font_select accepts.
const font_manager BITMAP_MANAGER = {
    0,
    BITMAP_FONT_SLOTS - 1,
    bitmap_font_select,
    {bitmap_draw_text, bitmap_line_height, bitmap_text_width, bitmap_glyph_width,
     bitmap_fixed_width, bitmap_gap, bitmap_text_area, bitmap_widest_cell},
};

} // namespace

// The font is read into a local record, and the slot is replaced only on success, so a failed load
// keeps the old font.
int bitmap_font_load(int32_t n) {
    if (n < 0 || n >= BITMAP_FONT_SLOTS) return -1;
    char name[16];
    snprintf(name, sizeof name, "font%d.fon", int(n));
    fdb_stream* stream = fdb_fopen(name, "rb");
    if (!stream) return -1;
    bitmap_font loaded;
    memset(&loaded, 0, sizeof loaded);
    const char* fault = load_from(stream, &loaded);
    fdb_fclose(stream);
    if (fault) {
        release(&loaded);
        return -1;
    }
    release(&slots[n]);
    slots[n] = loaded;
    return 0;
}

// This returns 0 for a number out of range or a missing file, -1 with the fault text for a damaged
// font, and 1 for a sound one. The font is never kept.
int bitmap_font_check(int32_t n, const char** fault) {
    *fault = nullptr;
    if (n < 0 || n >= BITMAP_FONT_SLOTS) return 0;
    char name[16];
    snprintf(name, sizeof name, "font%d.fon", int(n));
    fdb_stream* stream = fdb_fopen(name, "rb");
    if (!stream) return 0;
    bitmap_font checked;
    memset(&checked, 0, sizeof checked);
    *fault = load_from(stream, &checked);
    fdb_fclose(stream);
    release(&checked);
    return *fault ? -1 : 1;
}

// A request for an empty or out-of-range slot leaves the current font in place.
void bitmap_font_select(int32_t n) {
    if (n >= 0 && n < BITMAP_FONT_SLOTS && slots[n].count) current_slot = n;
}

int bitmap_fonts_init() {
    int32_t lowest = -1;
    // The loop runs downward, so lowest ends on the smallest number that loaded. Each slot is
    // emptied first, so a font that no longer loads leaves its slot empty.
    for (int32_t n = BITMAP_FONT_SLOTS - 1; n >= 0; n--) {
        release(&slots[n]);
        if (bitmap_font_load(n) == 0) lowest = n;
    }
    if (lowest < 0) return -1;
    if (!registered) registered = font_add_manager(&BITMAP_MANAGER) == 0;
    font_select(lowest);
    return 0;
}

// current_slot is kept. Empty slots make drawing return at once and make every width and height 0.
void bitmap_fonts_exit() {
    for (bitmap_font& font : slots) release(&font);
}
