// The anti-aliased font manager: sixteen font records loaded from "font%d.aaf" and checked
// against the file's length, the current font, and its text operations, which blend coverage
// levels into 8-bit buffers through the ink's blend table. Registered by the installer as
// fonts 100 to 110; everything else reaches it through the font_ calls of db/font.h.
#include "ui/fontmgr.h"

#include <cstdio>
#include <cstring>

#include "app/tracked_alloc.h"
#include "db/color.h"
#include "db/debug.h"
#include "db/file_db.h"

namespace {

const char SOURCE[] = "fontmgr";
// Character code 32 takes its width from the header's space width, not from glyph 32's width; its
// rows and offset still come from glyph 32.
constexpr int32_t SPACE = 32;

struct aaf_glyph {
    int32_t width;
    int32_t rows;
    uint32_t offset;  // of the first pixel within the glyph pixels
};

struct aaf_font {
    int32_t height;
    int32_t spacing;
    int32_t space_width;
    int32_t line_spacing;
    // aaf_cell_width reads this, so fixed-width cells fit the widest glyph.
    int32_t widest;  // the largest glyph width, at least 0
    aaf_glyph glyphs[AAF_GLYPHS];
    uint8_t* pixels;  // null: not loaded
    uint32_t pixel_bytes;
};

// Indexed by file number k, where font number = AAF_FIRST_NUMBER + k. `current` is such an index
// and is meaningful only while `initialised` is set.
aaf_font fonts[AAF_FONT_FILES];
bool initialised;
int32_t loaded_count;
int32_t current;

// Sign-extends the 16-bit value: bytes 0xFF 0xFE give -2. check_font relies on this to reject
// negative sizes.
int32_t read_be16(const uint8_t* p) { return int16_t(uint16_t(p[0] << 8 | p[1])); }

uint32_t read_be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Zeroing the whole record sets pixels to null, which marks it as not loaded, and resets widest to
// 0 for the next load.
void release(aaf_font* font) {
    if (font->pixels) tracked_free(font->pixels, SOURCE, __LINE__);
    memset(font, 0, sizeof *font);
}

// Why `rows` × `width` pixels from `offset` are unusable (outside the pixel block, or a level
// above 15), or null when they are sound.
const char* glyph_fault(const aaf_font& font, uint32_t offset, int32_t rows, int32_t width,
                        const char* outside) {
    // The arithmetic is 64-bit so that a large 32-bit offset plus the glyph's byte count cannot
    // wrap around and pass the bound check.
    uint64_t bytes = uint64_t(rows) * uint64_t(width);
    if (uint64_t(offset) + bytes > font.pixel_bytes) return outside;
    for (uint64_t i = 0; i < bytes; i++)
        if (font.pixels[offset + i] >= AAF_LEVELS) return "has a coverage level above 15";
    return nullptr;
}

// Parses the header and glyph table, then checks every glyph against the pixel block already
// read. A text naming the fault, or null when the font is sound.
const char* check_font(const uint8_t* head, aaf_font* font) {
    if (memcmp(head, AAF_MAGIC, sizeof AAF_MAGIC) != 0) return "does not start with \"AAFF\"";
    font->height = read_be16(head + 4);
    font->spacing = read_be16(head + 6);
    font->space_width = read_be16(head + 8);
    font->line_spacing = read_be16(head + 10);
    if (font->height < 0 || font->spacing < 0 || font->space_width < 0)
        return "has a negative height, spacing or space width";
    // A negative line spacing is allowed as long as height + line_spacing, the value
    // aaf_line_height returns, stays at least 0.
    if (font->height + font->line_spacing < 0) return "has a line spacing that makes the line height negative";
    if (font->height > AAF_MAX_HEIGHT) return "has a character box taller than the screen";
    if (font->space_width > AAF_MAX_WIDTH || font->spacing > AAF_MAX_WIDTH)
        return "has a space or spacing wider than the screen";
    for (int32_t c = 0; c < AAF_GLYPHS; c++) {
        const uint8_t* entry = head + AAF_HEADER_SIZE + c * AAF_ENTRY_SIZE;
        aaf_glyph& g = font->glyphs[c];
        // Each table entry holds width and rows as signed 16-bit values, followed by a 32-bit
        // offset into the pixel block.
        g = aaf_glyph{read_be16(entry), read_be16(entry + 2), read_be32(entry + 4)};
        if (g.width < 0 || g.rows < 0) return "has a glyph of negative size";
        if (g.rows > font->height) return "has a glyph taller than the character box";
        if (g.width > AAF_MAX_WIDTH) return "has a glyph wider than the screen";
        const char* fault = glyph_fault(*font, g.offset, g.rows, g.width,
                                        "is cut short or damaged: a glyph lies outside the glyph pixels");
        if (fault) return fault;
        if (g.width > font->widest) font->widest = g.width;
    }
    // A space is drawn from glyph 32's rows and offset at the space width.
    const aaf_glyph& space = font->glyphs[SPACE];
    return glyph_fault(*font, space.offset, space.rows, font->space_width,
                       "is damaged: the space glyph at the space width lies outside the glyph pixels");
}

// Reads and checks one font file. A text naming the fault, or null when the font is sound.
const char* load_from(fdb_stream* stream, aaf_font* font) {
    // The header and glyph table are read together as the first AAF_PIXELS_OFFSET bytes;
    // everything after them is the pixel block.
    int32_t length = fdb_filelength(stream);
    uint8_t head[AAF_PIXELS_OFFSET];
    if (length < AAF_PIXELS_OFFSET || fdb_fread(head, AAF_PIXELS_OFFSET, 1, stream) != 1)
        return "is cut short: it ends inside the header or the glyph table";
    font->pixel_bytes = uint32_t(length - AAF_PIXELS_OFFSET);
    // On any fault returned from here on, the pixels stay in `font`, and the caller frees them
    // through release.
    font->pixels = static_cast<uint8_t*>(tracked_malloc(font->pixel_bytes, SOURCE, __LINE__));
    if (font->pixel_bytes > 0 && fdb_fread(font->pixels, int32_t(font->pixel_bytes), 1, stream) != 1)
        return "is cut short: the glyph pixels cannot be read";
    return check_font(head, font);
}

// Null until aaf_init has loaded at least one file, so every text operation below returns 0 or
// draws nothing until then.
const aaf_font* current_font() { return initialised ? &fonts[current] : nullptr; }

int32_t width_of(const aaf_font& font, uint8_t c) {
    return c == SPACE ? font.space_width : font.glyphs[c].width;
}

void draw_glyph(const aaf_font& font, const aaf_glyph& g, int32_t width, uint8_t* at,
                int32_t pitch, const uint8_t* blend) {
    const uint8_t* levels = font.pixels + g.offset;
    // Glyphs are bottom-aligned in the character box: with height 12 and rows 8, drawing starts 4
    // rows down.
    uint8_t* row = at + intptr_t(font.height - g.rows) * pitch;
    for (int32_t y = 0; y < g.rows; y++, row += pitch, levels += width) {
        for (int32_t x = 0; x < width; x++) {
            uint8_t level = levels[x];
            // Level 0 leaves the pixel untouched. Other levels index a 256-entry row of the blend
            // table, keyed by the pixel already there.
            if (level) row[x] = blend[level * 256 + row[x]];
        }
    }
}

} // namespace

int aaf_load(int32_t index) {
    if (index < 0 || index >= AAF_FONT_FILES) return -1;
    char name[16];
    snprintf(name, sizeof name, "font%d.aaf", int(index));
    fdb_stream* stream = fdb_fopen(name, "rb");
    if (!stream) return -1;
    aaf_font loaded;
    memset(&loaded, 0, sizeof loaded);
    const char* fault = load_from(stream, &loaded);
    fdb_fclose(stream);
    if (fault) {
        debug_printf("aaf: %s %s\n", name, fault);
        release(&loaded);
        return -1;
    }
    // The old record is released only after the new file has passed every check, so a failed
    // reload keeps the previous font usable.
    release(&fonts[index]);
    // The struct copy hands ownership of the pixel block over to the table.
    fonts[index] = loaded;
    return 0;
}

// Returns 0 with a null fault for an out-of-range index or a file that cannot be opened, -1 with
// the fault text, or 1 for a sound font. The fonts table is not touched.
int aaf_check(int32_t index, const char** fault) {
    *fault = nullptr;
    if (index < 0 || index >= AAF_FONT_FILES) return 0;
    char name[16];
    snprintf(name, sizeof name, "font%d.aaf", int(index));
    fdb_stream* stream = fdb_fopen(name, "rb");
    if (!stream) return 0;
    aaf_font checked;
    memset(&checked, 0, sizeof checked);
    *fault = load_from(stream, &checked);
    fdb_fclose(stream);
    release(&checked);
    return *fault ? -1 : 1;
}

int aaf_init() {
    // Releasing first lets aaf_init run again: old fonts are freed and loaded_count restarts at 0.
    aaf_exit();
    int32_t lowest = -1;
    // Counting down leaves `lowest` at the smallest index that loaded, so that font becomes
    // current.
    for (int32_t k = AAF_FONT_FILES - 1; k >= 0; k--) {
        if (aaf_load(k) != 0) continue;
        loaded_count++;
        lowest = k;
    }
    if (lowest < 0) return -1;
    // Must precede aaf_select, which ignores calls while `initialised` is false.
    initialised = true;
    aaf_select(AAF_FIRST_NUMBER + lowest);
    return 0;
}

void aaf_exit() {
    for (aaf_font& font : fonts) release(&font);
    initialised = false;
    loaded_count = 0;
    current = 0;
}

void aaf_select(int32_t number) {
    int32_t k = number - AAF_FIRST_NUMBER;
    // A number outside the range, or one whose file did not load, keeps the current font.
    if (initialised && k >= 0 && k < AAF_FONT_FILES && fonts[k].pixels) current = k;
}

void aaf_draw(uint8_t* destination, const char* text, int32_t width_limit, int32_t pitch,
              uint32_t colour) {
    const aaf_font* font = current_font();
    if (!font || !destination || !text) return;
    // The shadow is drawn first, one pixel right and down, so the main text covers it. It keeps
    // the other flags but takes the colour color_match(0) gives for 0 as its ink.
    if (colour & FONT_SHADOW) {
        uint32_t shadow = (colour & ~(FONT_SHADOW | FONT_INK_MASK)) | color_match(0);
        aaf_draw(destination + pitch + 1, text, width_limit, pitch, shadow);
    }
    uint8_t ink = uint8_t(colour & FONT_INK_MASK);
    const uint8_t* blend = blend_table_get(ink);
    if (!blend) return;
    bool fixed = colour & FONT_FIXED;
    int32_t cell = aaf_cell_width();
    int32_t pen = 0;
    for (const uint8_t* p = reinterpret_cast<const uint8_t*>(text); *p; p++) {
        int32_t w = width_of(*font, *p);
        int32_t next = fixed ? pen + cell : pen + w + font->spacing;
        // Drawing stops at the first character whose advance would pass width_limit, so no glyph
        // is ever clipped partway.
        if (next > width_limit) break;
        // In fixed mode the glyph is centred in the cell minus its spacing: with cell 10, spacing
        // 2 and width 4, x = pen + 2.
        int32_t x = fixed ? pen + (cell - font->spacing - w) / 2 : pen;
        draw_glyph(*font, font->glyphs[*p], w, destination + x, pitch, blend);
        pen = next;
    }
    if ((colour & FONT_UNDERLINE) && font->height > 0 && pen > 0)
        memset(destination + intptr_t(font->height - 1) * pitch, ink, size_t(pen));
    blend_table_release(ink);
}

int32_t aaf_line_height() {
    const aaf_font* font = current_font();
    return font ? font->height + font->line_spacing : 0;
}

int32_t aaf_text_width(const char* text) {
    const aaf_font* font = current_font();
    if (!font || !text) return 0;
    int32_t width = 0;
    for (const uint8_t* p = reinterpret_cast<const uint8_t*>(text); *p; p++)
        width += width_of(*font, *p) + font->spacing;
    return width;
}

int32_t aaf_char_width(int32_t character) {
    const aaf_font* font = current_font();
    if (!font || character < 0 || character >= AAF_GLYPHS) return 0;
    return width_of(*font, uint8_t(character));
}

int32_t aaf_fixed_text_width(const char* text) {
    return text ? int32_t(strlen(text)) * aaf_cell_width() : 0;
}

int32_t aaf_char_spacing() {
    const aaf_font* font = current_font();
    return font ? font->spacing : 0;
}

int32_t aaf_text_area(const char* text) { return aaf_text_width(text) * aaf_line_height(); }

int32_t aaf_cell_width() {
    const aaf_font* font = current_font();
    if (!font) return 0;
    // For example, spacing 1, space width 5 and widest glyph 9 give a cell of 1 + 9 = 10.
    return font->spacing + (font->space_width > font->widest ? font->space_width : font->widest);
}

const font_manager aaf_font_manager = {
    AAF_FIRST_NUMBER,
    AAF_LAST_NUMBER,
    aaf_select,
    {aaf_draw, aaf_line_height, aaf_text_width, aaf_char_width, aaf_fixed_text_width,
     aaf_char_spacing, aaf_text_area, aaf_cell_width},
};
