// What the colour module's files share and nothing else includes: the model's tables, the
// allocator hooks, the last error text and the small lookups every builder uses.
#pragma once

#include <cstdint>

#include "db/color.h"

namespace color_internal {

// The model: 6-bit palette, usable flags, inverse table and the tables derived from them
// (defined in color_model.cpp).
extern uint8_t model[COLOR_PALETTE_BYTES];
extern uint8_t valid[256];
extern uint8_t inverse[COLOR_INVERSE_SIZE];
extern uint8_t intensity[COLOR_TABLE_SIZE];
extern uint8_t add_table[COLOR_TABLE_SIZE];
extern uint8_t multiply_table[COLOR_TABLE_SIZE];

// The allocator behind blend tables, saved models, the table file buffer and the inverse
// table's work buffer; the standard library's until color_set_blend_allocator.
extern color_alloc_fn alloc_hook;
extern color_resize_fn resize_hook;
extern color_release_fn release_hook;

// The text color_error_text returns; each failure points it at a fixed "color: ..." text.
extern const char* error_text;

inline uint8_t match_components(int32_t red, int32_t green, int32_t blue) {
    return inverse[red << 10 | green << 5 | blue];
}

// The model colour of an index as 5-bit components.
inline void components5(uint8_t index, int32_t* red, int32_t* green, int32_t* blue) {
    *red = model[index * 3] >> 1;
    *green = model[index * 3 + 1] >> 1;
    *blue = model[index * 3 + 2] >> 1;
}

// Palette components are 6 bits wide; larger values are clamped to 63.
inline uint8_t component(uint8_t value) { return value > COLOR_MAX_COMPONENT ? COLOR_MAX_COMPONENT : value; }

// Intensity, add and multiply tables from the model palette and inverse table (color_model.cpp).
void build_intensity();
void build_mixing();
// Recomputes every existing blend table from the current model (color_blend.cpp).
void rebuild_blends();
// Drops the module's own reference to every blend table (color_blend.cpp).
void release_blends();
// Frees every saved model (color_model.cpp).
void release_stack();
// Gamma 1.0 with the identity map, without sending the palette (color_palette.cpp).
void reset_gamma();

} // namespace color_internal
