// Drawing into window buffers: fills, text, lines, outlines and the dialog border, with the
// colour codes converted through the scheme. Shapes are cut to (fills) or checked against
// (lines, outlines, text) the window's buffer, so no call writes outside it.
#include <cstddef>
#include <cstring>

#include "db/color.h"
#include "db/font.h"
#include "db/memory.h"
#include "wm/draw.h"
#include "wm/wm_internal.h"

namespace {

// The window of an id when it has a buffer (not window 0).
Window* drawable(int id) {
    Window* window = wm_lookup(id);
    return window && window->buffer ? window : nullptr;
}

// A colour code as a palette index, or -1 when it names none.
int palette_index(int32_t code) {
    int32_t converted = wm_convert_colour(code) & 0xFFFF;
    return converted < 0x100 ? converted : -1;
}

bool inside(const Window* window, int32_t x, int32_t y) {
    return x >= 0 && y >= 0 && x < window->width && y < window->height;
}

// The window for a shape between two corners and, in `index`, the palette index to draw it
// in; -1 there when the colour names none or a corner lies outside the buffer. Null for an
// unknown window.
Window* shape_window(int id, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour, int* index) {
    Window* window = drawable(id);
    if (!window) return nullptr;
    *index = inside(window, x1, y1) && inside(window, x2, y2) ? palette_index(colour) : -1;
    return window;
}

// Fills an area with the window's background: its colour, or the pattern at its phase.
void fill_background(Window* window, int32_t x, int32_t y, int32_t width, int32_t height) {
    uint8_t* at = window->buffer + ptrdiff_t(y) * window->width + x;
    if ((window->colour & 0xFFFF) == WM_COLOUR_BACKGROUND && g_wm.pattern) {
        tile_pattern(at, width, height, window->width, g_wm.pattern, window->pattern_x + x, window->pattern_y + y);
        return;
    }
    int index = palette_index((window->colour & 0xFFFF) == WM_COLOUR_BACKGROUND ? WM_SCHEME_1 : window->colour);
    if (index >= 0) fill_rect(at, width, height, window->width, uint8_t(index));
}

} // namespace

int32_t wm_convert_colour(int32_t code) {
    int32_t low = code & 0xFFFF;
    if ((code & 0xFF00) == 0 || low < WM_SCHEME_1 || low >= WM_SCHEME_1 + WM_SCHEME_COUNT) return code;
    return int32_t(uint32_t(code) & 0xFFFF0000u) | color_match(g_wm.scheme[low - WM_SCHEME_1]);
}

int wm_fill(int id, int32_t x, int32_t y, int32_t width, int32_t height, int32_t colour) {
    Window* window = drawable(id);
    if (!window) return -1;
    if (x < 0) {
        width += x;
        x = 0;
    }
    if (y < 0) {
        height += y;
        y = 0;
    }
    if (width > window->width - x) width = window->width - x;
    if (height > window->height - y) height = window->height - y;
    if (width <= 0 || height <= 0) return 0;
    uint8_t* at = window->buffer + ptrdiff_t(y) * window->width + x;
    if (colour == WM_COLOUR_BACKGROUND) {
        if (g_wm.pattern) {
            tile_pattern(at, width, height, window->width, g_wm.pattern, window->pattern_x + x, window->pattern_y + y);
            return 0;
        }
        colour = WM_SCHEME_1;
    }
    uint32_t converted = uint32_t(wm_convert_colour(colour));
    if (converted >= 0x100) return 0;
    fill_rect(at, width, height, window->width, uint8_t(converted));
    return 0;
}

// Draws text whose shadow would leave the buffer: into a copy of the pixels under it one row
// and one column larger, of which only what lies inside the window goes back.
static void draw_text_clipped(Window* window, const char* text, int32_t width, int32_t x, int32_t y,
                       int32_t height, uint32_t word) {
    int32_t pitch = width + 1, rows = height + 1;
    uint8_t* scratch = static_cast<uint8_t*>(heap_alloc(size_t(pitch) * size_t(rows)));
    if (!scratch) return;
    memset(scratch, 0, size_t(pitch) * size_t(rows));
    int32_t inside_width = window->width - x < pitch ? window->width - x : pitch;
    int32_t inside_rows = window->height - y < rows ? window->height - y : rows;
    for (int32_t row = 0; row < inside_rows; row++)
        memcpy(scratch + ptrdiff_t(row) * pitch, window->buffer + ptrdiff_t(y + row) * window->width + x,
               size_t(inside_width));
    font_draw_text(scratch, text, width, pitch, word);
    for (int32_t row = 0; row < inside_rows; row++)
        memcpy(window->buffer + ptrdiff_t(y + row) * window->width + x, scratch + ptrdiff_t(row) * pitch,
               size_t(inside_width));
    heap_free(scratch);
}

int wm_text(int id, const char* text, int32_t width, int32_t x, int32_t y, int32_t colour) {
    Window* window = drawable(id);
    if (!window || !text || x < 0 || y < 0) return -1;
    if (width == 0) width = (colour & WM_TEXT_FIXED) ? font_fixed_width(text) : font_text_width(text);
    if (x + width > window->width) {
        if (!(colour & WM_TEXT_CUT)) return 0;
        width = window->width - x;
    }
    int32_t height = font_line_height();
    if (width <= 0 || y + height > window->height) return 0;
    if (!(colour & WM_TEXT_NO_FILL)) fill_background(window, x, y, width, height);
    int ink = palette_index(colour & 0xFFFF);
    if (ink < 0) return 0;
    uint32_t word = uint32_t(ink) | (uint32_t(colour) & 0xFF0000u);
    // A shadow lies one pixel right of and below the text: text that ends at the window's
    // right or bottom edge is drawn, and its shadow cut there.
    bool shadow_crosses = (colour & WM_TEXT_SHADOW) &&
                          (x + width >= window->width || y + height >= window->height);
    if (shadow_crosses) {
        draw_text_clipped(window, text, width, x, y, height, word);
    } else {
        font_draw_text(window->buffer + ptrdiff_t(y) * window->width + x, text, width, window->width, word);
    }
    if (colour & WM_TEXT_TO_SCREEN) {
        Rect area = {x, y, x + width - 1, y + height - 1};
        wm_draw_rect(id, &area);
    }
    return 0;
}

int wm_text_lines(int id, const char* const* texts, int count, int32_t width, int32_t x, int32_t y,
                  int32_t colour) {
    Window* window = drawable(id);
    if (!window || !texts) return -1;
    int32_t height = font_line_height();
    for (int i = 0; i < count; i++) {
        int32_t line_y = y + i * height;
        if (texts[i] && texts[i][0]) {
            wm_text(id, texts[i], width, x, line_y, colour);
        } else if (width != 0) {
            int32_t separator = line_y + height / 2;
            wm_line(id, x, separator, x + width - 1, separator, WM_SCHEME_1 + 2);
            wm_line(id, x, separator + 1, x + width - 1, separator + 1, WM_SCHEME_1 + 1);
        }
    }
    return 0;
}

int wm_line(int id, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour) {
    int index;
    Window* window = shape_window(id, x1, y1, x2, y2, colour, &index);
    if (!window) return -1;
    if (index >= 0) draw_line(window->buffer, window->width, x1, y1, x2, y2, uint8_t(index));
    return 0;
}

int wm_box(int id, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour) {
    int index;
    Window* window = shape_window(id, x1, y1, x2, y2, colour, &index);
    if (!window) return -1;
    if (index >= 0)
        draw_rect(window->buffer, window->width, x1 < x2 ? x1 : x2, y1 < y2 ? y1 : y2, x1 < x2 ? x2 : x1,
                  y1 < y2 ? y2 : y1, uint8_t(index));
    return 0;
}

int wm_shaded_box(int id, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t light,
                  int32_t dark) {
    Window* window = drawable(id);
    if (!window) return -1;
    int first = palette_index(light);
    int second = palette_index(dark);
    if (first < 0 || second < 0 || left > right || top > bottom || !inside(window, left, top) ||
        !inside(window, right, bottom))
        return 0;
    draw_shaded_rect(window->buffer, window->width, left, top, right, bottom, uint8_t(first), uint8_t(second));
    return 0;
}

int wm_frame(int id) {
    Window* window = drawable(id);
    if (!window) return -1;
    int32_t w = window->width;
    int32_t h = window->height;
    // The border needs its two 5-pixel edges and something between them.
    if (w < 12 || h < 12) return 0;
    uint8_t* buffer = window->buffer;
    shade_area(buffer + 5, w - 10, 5, w);
    shade_area(buffer, 5, h, w);
    shade_area(buffer + (w - 5), 5, h, w);
    shade_area(buffer + ptrdiff_t(h - 5) * w + 5, w - 10, 5, w);
    draw_rect(buffer, w, 0, 0, w - 1, h - 1, color_match(0));
    uint8_t light = uint8_t(palette_index(WM_SCHEME_1 + 1));
    uint8_t dark = uint8_t(palette_index(WM_SCHEME_1 + 2));
    draw_shaded_rect(buffer, w, 1, 1, w - 2, h - 2, light, dark);
    draw_shaded_rect(buffer, w, 5, 5, w - 6, h - 6, dark, light);
    return 0;
}
