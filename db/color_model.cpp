// The colour model: the palette that pixel values mean, which indices are usable, the inverse
// table, the intensity, add and multiply tables derived from them, and the stack of saved
// models. Every lookup of the module reads these tables; the loader and the palette rebuild
// fill them.
#include <cstdlib>
#include <cstring>

#include "db/color.h"
#include "db/color_internal.h"

namespace color_internal {

// Components here are 6 bits wide, three bytes per index.
uint8_t model[COLOR_PALETTE_BYTES];
uint8_t valid[256];
uint8_t inverse[COLOR_INVERSE_SIZE];
uint8_t intensity[COLOR_TABLE_SIZE];
uint8_t add_table[COLOR_TABLE_SIZE];
uint8_t multiply_table[COLOR_TABLE_SIZE];

color_alloc_fn alloc_hook = malloc;
color_resize_fn resize_hook = realloc;
color_release_fn release_hook = free;

const char* error_text = "color: No errors\n";

// Each usable index gets a 256-byte row. Columns below 128 darken towards black and those from 128
// brighten towards white, scaled by k = 512·i out of 65536. Example: i = 64 gives half; r = 20
// darkens to 10 and brightens to 20 + (11·32768 >> 16) = 25. Rows of unusable indices are all 0.
void build_intensity() {
    for (int32_t c = 0; c < 256; c++) {
        uint8_t* row = intensity + c * 256;
        if (!valid[c]) {
            memset(row, 0, 256);
            continue;
        }
        int32_t r, g, b;
        components5(uint8_t(c), &r, &g, &b);
        for (int32_t i = 0; i < 128; i++) {
            int32_t k = 512 * i;
            row[i] = match_components(r * k >> 16, g * k >> 16, b * k >> 16);
            row[128 + i] = match_components(r + ((31 - r) * k >> 16), g + ((31 - g) * k >> 16),
                                            b + ((31 - b) * k >> 16));
        }
    }
}

namespace {

// Sums the 5-bit components. When a sum exceeds 31, the excess is subtracted from all three
// (stopping at 0), and the match is brightened by that many columns in the intensity table's upper
// half. Example: sums of 40, 20 and 10 give an excess of 9, so (31, 11, 1) is matched and then
// column 137 of its row is read.
uint8_t add_colours(uint8_t a, uint8_t b) {
    int32_t ar, ag, ab, br, bg, bb;
    components5(a, &ar, &ag, &ab);
    components5(b, &br, &bg, &bb);
    int32_t r = ar + br, g = ag + bg, bl = ab + bb;
    int32_t most = r > g ? r : g;
    if (bl > most) most = bl;
    if (most <= 31) return match_components(r, g, bl);
    int32_t over = most - 31;
    r = r > over ? r - over : 0;
    g = g > over ? g - over : 0;
    bl = bl > over ? bl - over : 0;
    return intensity[match_components(r, g, bl) * 256 + 128 + over];
}

// Each product is scaled by >> 5, so 31 · 31 gives 30.
uint8_t multiply_colours(uint8_t a, uint8_t b) {
    int32_t ar, ag, ab, br, bg, bb;
    components5(a, &ar, &ag, &ab);
    components5(b, &br, &bg, &bb);
    return match_components(ar * br >> 5, ag * bg >> 5, ab * bb >> 5);
}

} // namespace

// An unusable operand passes the other one through: an unusable b yields a, and otherwise an
// unusable a yields b. When both are unusable, the result is a.
void build_mixing() {
    for (int32_t a = 0; a < 256; a++) {
        for (int32_t b = 0; b < 256; b++) {
            int32_t at = a * 256 + b;
            if (!valid[b]) {
                add_table[at] = multiply_table[at] = uint8_t(a);
            } else if (!valid[a]) {
                add_table[at] = multiply_table[at] = uint8_t(b);
            } else {
                add_table[at] = add_colours(uint8_t(a), uint8_t(b));
                multiply_table[at] = multiply_colours(uint8_t(a), uint8_t(b));
            }
        }
    }
}

namespace {

// Only the flags, palette and inverse table are saved; palette_pop rebuilds the derived tables
// from them.
struct saved_model {
    uint8_t valid[256];
    uint8_t palette[COLOR_PALETTE_BYTES];
    uint8_t inverse[COLOR_INVERSE_SIZE];
};

saved_model* stack[COLOR_STACK_DEPTH];
int32_t stack_count;

} // namespace

// Frees from the top down and nulls each slot, leaving stack_count at 0.
void release_stack() {
    while (stack_count > 0) {
        release_hook(stack[--stack_count]);
        stack[stack_count] = nullptr;
    }
}

} // namespace color_internal

using namespace color_internal;

namespace {

void rebuild_derived() {
    build_intensity();
    build_mixing();
    rebuild_blends();
}

} // namespace

// Takes 8-bit components. The inverse table is built first; if its work buffer cannot be
// allocated, the function returns 1 with every table unchanged. Skipped entries become unusable
// but keep their old model values.
int colortable_from_palette(const uint8_t* palette, const uint8_t* skip) {
    if (color_build_inverse(palette, skip, inverse) != 0) return 1;
    for (int32_t i = 0; i < 256; i++) {
        if (skip && skip[i]) {
            valid[i] = 0;
            continue;
        }
        valid[i] = 1;
        for (int32_t k = 0; k < 3; k++) model[i * 3 + k] = palette[i * 3 + k] >> 2;
    }
    rebuild_derived();
    return 0;
}

// The hardware palette is sent only after a successful rebuild.
int colortable_set_palette(const uint8_t* palette, const uint8_t* skip) {
    int result = colortable_from_palette(palette, skip);
    if (result == 0) palette_set(model);
    return result;
}

// Bits above the low 15 are ignored.
uint8_t color_match(uint32_t rgb555) { return inverse[rgb555 & 0x7FFF]; }

uint32_t color_rgb555(uint8_t index) {
    int32_t r, g, b;
    components5(index, &r, &g, &b);
    return uint32_t(r << 10 | g << 5 | b);
}

// The level is clamped, then shifted right by 9 to pick a column of the index's intensity row, on
// the same 512-per-column scale that build_intensity uses.
uint8_t color_intensity(int32_t level, uint8_t index) {
    if (level < COLOR_LEVEL_BLACK) level = COLOR_LEVEL_BLACK;
    if (level > COLOR_LEVEL_WHITE) level = COLOR_LEVEL_WHITE;
    return intensity[index * 256 + (level >> 9)];
}

uint8_t color_add(uint8_t a, uint8_t b) { return add_table[a * 256 + b]; }
uint8_t color_multiply(uint8_t a, uint8_t b) { return multiply_table[a * 256 + b]; }
int color_is_valid(uint8_t index) { return valid[index]; }

const uint8_t* color_inverse_table() { return inverse; }
const uint8_t* color_intensity_table() { return intensity; }
const uint8_t* color_add_table() { return add_table; }
const uint8_t* color_multiply_table() { return multiply_table; }

// Saves a copy of the current model. On a full stack or a failed allocation, it returns 0 with
// error_text set and changes nothing else.
int palette_push() {
    if (stack_count >= COLOR_STACK_DEPTH) {
        error_text = "color: colorpalettestack overflow\n";
        return 0;
    }
    saved_model* saved = static_cast<saved_model*>(alloc_hook(sizeof(saved_model)));
    if (!saved) {
        error_text = "color: not enough memory for the colorpalettestack\n";
        return 0;
    }
    memcpy(saved->valid, valid, sizeof valid);
    memcpy(saved->palette, model, sizeof model);
    memcpy(saved->inverse, inverse, sizeof inverse);
    stack[stack_count++] = saved;
    return 1;
}

// Restores and frees the top copy, then rebuilds the intensity, mixing and blend tables. The
// hardware palette is not sent.
int palette_pop() {
    if (stack_count == 0) {
        error_text = "color: colorpalettestack underflow";
        return 0;
    }
    saved_model* saved = stack[--stack_count];
    stack[stack_count] = nullptr;
    memcpy(valid, saved->valid, sizeof valid);
    memcpy(model, saved->palette, sizeof model);
    memcpy(inverse, saved->inverse, sizeof inverse);
    release_hook(saved);
    rebuild_derived();
    return 1;
}

// Clamps each component and marks every index usable, but rebuilds neither the inverse table nor
// the derived tables.
void model_palette_set(const uint8_t* palette) {
    for (int32_t i = 0; i < COLOR_PALETTE_BYTES; i++) model[i] = component(palette[i]);
    memset(valid, 1, sizeof valid);
}

// The index's usable flag is left unchanged.
void model_palette_set_entry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
    model[index * 3] = component(red);
    model[index * 3 + 1] = component(green);
    model[index * 3 + 2] = component(blue);
}

void model_palette_get_entry(uint8_t index, uint8_t* red, uint8_t* green, uint8_t* blue) {
    *red = model[index * 3];
    *green = model[index * 3 + 1];
    *blue = model[index * 3 + 2];
}

const uint8_t* model_palette() { return model; }

const char* color_error_text() { return error_text; }

// As with the file hooks, a null in any of the three restores all three standard functions.
void color_set_blend_allocator(color_alloc_fn allocate, color_resize_fn resize,
                               color_release_fn release) {
    bool all = allocate && resize && release;
    alloc_hook = all ? allocate : malloc;
    resize_hook = all ? resize : realloc;
    release_hook = all ? release : free;
}

