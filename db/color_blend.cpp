// Translucency tables for anti-aliased text: one 16 × 256 table per colour index, made on the
// first request, counted by reference and rebuilt whenever the model changes.
#include <cstring>

#include "db/color.h"
#include "db/color_internal.h"

using namespace color_internal;

namespace {

constexpr int32_t BLEND_COUNT_BYTES = 4;

// Each block starts with a 4-byte reference count, and blend_of skips past it to reach the
// 4096-byte table.
uint8_t* blend_blocks[256];  // count word, then the 4096-byte table
// The first get sets the count to 1 for the module and then adds the caller's reference, making 2.
// After the caller releases, the table therefore survives until release_blends drops the module's
// share.
bool blend_held[256];        // the module's own reference is still in the count

uint8_t* blend_of(uint8_t* block) { return block + BLEND_COUNT_BYTES; }

int32_t blend_count(const uint8_t* block) {
    int32_t count;
    memcpy(&count, block, 4);
    return count;
}

void set_blend_count(uint8_t* block, int32_t count) { memcpy(block, &count, 4); }

// Row k mixes k sevenths of c's 5-bit components with (7 − k) sevenths of column i's, truncating.
// So row 7 matches c alone.
void build_blend(uint8_t c, uint8_t* table) {
    int32_t cr, cg, cb;
    components5(c, &cr, &cg, &cb);
    for (int32_t i = 0; i < 256; i++) table[i] = uint8_t(i);
    for (int32_t k = 1; k < 8; k++) {
        uint8_t* row = table + k * 256;
        for (int32_t i = 0; i < 256; i++) {
            int32_t ir, ig, ib;
            components5(uint8_t(i), &ir, &ig, &ib);
            row[i] = match_components((k * cr + (7 - k) * ir) / 7, (k * cg + (7 - k) * ig) / 7,
                                      (k * cb + (7 - k) * ib) / 7);
        }
    }
    // Each of rows 8 to 15 is one index repeated across all 256 columns. The level runs from 65535
    // at j = 8 up to 131071 (nearly white) at j = 15.
    for (int32_t j = 8; j < 16; j++)
        memset(table + j * 256, color_intensity((j - 8) * 65536 / 7 + 65535, c), 256);
}

} // namespace

// The tables are rebuilt in place, so pointers already handed out by blend_table_get keep pointing
// at current data.
void color_internal::rebuild_blends() {
    for (int32_t c = 0; c < 256; c++)
        if (blend_blocks[c]) build_blend(uint8_t(c), blend_of(blend_blocks[c]));
}

void color_internal::release_blends() {
    for (int32_t c = 0; c < 256; c++) {
        if (!blend_held[c]) continue;
        blend_held[c] = false;
        blend_table_release(uint8_t(c));
    }
}

const uint8_t* blend_table_get(uint8_t index) {
    uint8_t* block = blend_blocks[index];
    if (!block) {
        block = static_cast<uint8_t*>(alloc_hook(BLEND_COUNT_BYTES + COLOR_BLEND_SIZE));
        if (!block) return nullptr;
        set_blend_count(block, 1);
        build_blend(index, blend_of(block));
        blend_blocks[index] = block;
        blend_held[index] = true;
    }
    set_blend_count(block, blend_count(block) + 1);
    return blend_of(block);
}

void blend_table_release(uint8_t index) {
    uint8_t* block = blend_blocks[index];
    if (!block) return;
    int32_t count = blend_count(block) - 1;
    set_blend_count(block, count);
    // blend_held is cleared when the block is freed, so release_blends will not release that index
    // a second time.
    if (count <= 0) {
        release_hook(block);
        blend_blocks[index] = nullptr;
        blend_held[index] = false;
    }
}

