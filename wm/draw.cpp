// Pixel routines on 8-bit buffers for the window manager, buttons, video layer and pointer.
// Row copies go through memcpy and memset, which the standard library tunes for the processor
// it runs on; the transparent copy selects bytes eight at a time without a branch per pixel.
#include "wm/draw.h"

#include <cstdlib>
#include <cstring>

#include "db/color.h"

namespace {

constexpr uint64_t LOW_SEVEN_BITS = 0x7F7F7F7F7F7F7F7Full;
constexpr uint64_t HIGH_BITS = 0x8080808080808080ull;
constexpr int32_t SHADE_LEVEL = 147;

uint64_t load8(const uint8_t* p) {
    uint64_t value;
    memcpy(&value, p, 8);
    return value;
}

void store8(uint8_t* p, uint64_t value) { memcpy(p, &value, 8); }

// 0xFF in every byte of the result where that byte of `value` is not 0, 0x00 elsewhere.
uint64_t nonzero_mask(uint64_t value) {
    uint64_t high = (((value & LOW_SEVEN_BITS) + LOW_SEVEN_BITS) | value) & HIGH_BITS;
    return (high >> 7) * 0xFF;
}

void plot(uint8_t* buffer, int32_t pitch, int32_t x, int32_t y, uint8_t colour) {
    buffer[intptr_t(y) * pitch + x] = colour;
}

void vertical_span(uint8_t* buffer, int32_t pitch, int32_t x, int32_t top, int32_t bottom,
                   uint8_t colour) {
    uint8_t* p = buffer + intptr_t(top) * pitch + x;
    for (int32_t y = top; y <= bottom; y++, p += pitch) *p = colour;
}

void horizontal_span(uint8_t* buffer, int32_t pitch, int32_t y, int32_t left, int32_t right,
                     uint8_t colour) {
    memset(buffer + intptr_t(y) * pitch + left, colour, size_t(right - left + 1));
}

} // namespace

void fill_rect(uint8_t* buffer, int32_t width, int32_t height, int32_t pitch, uint8_t colour) {
    if (width <= 0) return;
    for (int32_t y = 0; y < height; y++, buffer += pitch) memset(buffer, colour, size_t(width));
}

void draw_line(uint8_t* buffer, int32_t pitch, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
               uint8_t colour) {
    if (x1 == x2) {
        vertical_span(buffer, pitch, x1, y1 < y2 ? y1 : y2, y1 < y2 ? y2 : y1, colour);
        return;
    }
    if (y1 == y2) {
        horizontal_span(buffer, pitch, y1, x1 < x2 ? x1 : x2, x1 < x2 ? x2 : x1, colour);
        return;
    }
    // Order the end points by x so that both directions give the same pixels, then plot
    // matching pixels from each end toward the middle: the line is point-symmetric about its
    // centre. Each step along the major axis gets one pixel, its minor coordinate rounded
    // from the exact line by a Bresenham error term.
    if (x1 > x2) {
        int32_t t = x1;
        x1 = x2;
        x2 = t;
        t = y1;
        y1 = y2;
        y2 = t;
    }
    int32_t dx = x2 - x1;
    int32_t dy = y2 - y1;
    int32_t step_y = dy < 0 ? -1 : 1;
    int32_t ady = dy < 0 ? -dy : dy;
    bool x_major = dx >= ady;
    int32_t major = x_major ? dx : ady;
    int32_t minor = x_major ? ady : dx;
    // Offset along the minor axis of pixel i is round(i × minor / major), halves rounded down
    // from the first end; the error term tracks 2 × (i × minor − offset × major).
    int32_t offset = 0;
    int32_t error = 0;
    for (int32_t i = 0; 2 * i <= major; i++) {
        int32_t ax = x_major ? i : offset;
        int32_t ay = (x_major ? offset : i) * step_y;
        plot(buffer, pitch, x1 + ax, y1 + ay, colour);
        if (2 * i != major) plot(buffer, pitch, x2 - ax, y2 - ay, colour);
        error += 2 * minor;
        if (error > major) {
            offset++;
            error -= 2 * major;
        }
    }
}

void draw_rect(uint8_t* buffer, int32_t pitch, int32_t left, int32_t top, int32_t right,
               int32_t bottom, uint8_t colour) {
    draw_shaded_rect(buffer, pitch, left, top, right, bottom, colour, colour);
}

void draw_shaded_rect(uint8_t* buffer, int32_t pitch, int32_t left, int32_t top, int32_t right,
                      int32_t bottom, uint8_t first, uint8_t second) {
    if (left > right) {
        int32_t t = left;
        left = right;
        right = t;
    }
    if (top > bottom) {
        int32_t t = top;
        top = bottom;
        bottom = t;
    }
    horizontal_span(buffer, pitch, top, left, right, first);
    vertical_span(buffer, pitch, left, top, bottom, first);
    vertical_span(buffer, pitch, right, top, bottom, second);
    horizontal_span(buffer, pitch, bottom, left, right, second);
}

void tile_pattern(uint8_t* buffer, int32_t width, int32_t height, int32_t pitch,
                  const uint8_t* pattern, int32_t phase_x, int32_t phase_y) {
    int32_t pattern_width = pattern[0] | pattern[1] << 8;
    int32_t pattern_height = pattern[2] | pattern[3] << 8;
    if (pattern_width == 0 || pattern_height == 0 || width <= 0) return;
    const uint8_t* pixels = pattern + 4;
    int32_t start_x = phase_x % pattern_width;
    if (start_x < 0) start_x += pattern_width;
    int32_t row = phase_y % pattern_height;
    if (row < 0) row += pattern_height;
    for (int32_t y = 0; y < height; y++, buffer += pitch) {
        const uint8_t* source = pixels + intptr_t(row) * pattern_width;
        int32_t column = start_x;
        for (int32_t x = 0; x < width;) {
            int32_t run = pattern_width - column;
            if (run > width - x) run = width - x;
            memcpy(buffer + x, source + column, size_t(run));
            x += run;
            column = 0;
        }
        if (++row == pattern_height) row = 0;
    }
}

void shade_area(uint8_t* buffer, int32_t width, int32_t height, int32_t pitch) {
    const uint8_t* intensity = color_intensity_table();
    uint8_t brighter[256];
    for (int32_t c = 0; c < 256; c++) brighter[c] = intensity[c * 256 + SHADE_LEVEL];
    for (int32_t y = 0; y < height; y++, buffer += pitch)
        for (int32_t x = 0; x < width; x++) buffer[x] = brighter[buffer[x]];
}

void swap_colours(uint8_t* buffer, int32_t width, int32_t height, int32_t pitch, uint8_t a,
                  uint8_t b) {
    for (int32_t y = 0; y < height; y++, buffer += pitch) {
        for (int32_t x = 0; x < width; x++) {
            uint8_t p = buffer[x];
            buffer[x] = p == a ? b : p == b ? a : p;
        }
    }
}

void copy_rect(const uint8_t* source, int32_t width, int32_t height, int32_t source_pitch,
               uint8_t* destination, int32_t destination_pitch) {
    if (width <= 0) return;
    for (int32_t y = 0; y < height; y++) {
        memcpy(destination, source, size_t(width));
        source += source_pitch;
        destination += destination_pitch;
    }
}

void copy_rect_transparent(const uint8_t* source, int32_t width, int32_t height,
                           int32_t source_pitch, uint8_t* destination,
                           int32_t destination_pitch) {
    for (int32_t y = 0; y < height; y++) {
        int32_t x = 0;
        // Eight pixels at a time: a block of 0 is skipped, a block without 0 stored whole,
        // anything else merged through a byte mask.
        for (; x + 8 <= width; x += 8) {
            uint64_t s = load8(source + x);
            if (s == 0) continue;
            uint64_t mask = nonzero_mask(s);
            if (mask == ~uint64_t(0)) {
                store8(destination + x, s);
            } else {
                uint64_t d = load8(destination + x);
                store8(destination + x, (d & ~mask) | (s & mask));
            }
        }
        for (; x < width; x++)
            if (source[x]) destination[x] = source[x];
        source += source_pitch;
        destination += destination_pitch;
    }
}

void fill_bytes(uint8_t* destination, uint8_t value, int32_t count) {
    if (count > 0) memset(destination, value, size_t(count));
}

void fill_words(void* destination, uint32_t value, int32_t count) {
    uint8_t* p = static_cast<uint8_t*>(destination);
    for (int32_t i = 0; i < count; i++) memcpy(p + intptr_t(i) * 4, &value, 4);
}
