// Text buttons: a bevelled button with a text in the current font, its two pictures drawn here
// on the window's background (brightened when up, the text one pixel lower right when down).
#include <cstddef>

#include "db/color.h"
#include "db/font.h"
#include "db/memory.h"
#include "wm/button.h"
#include "wm/draw.h"
#include "wm/wm.h"

namespace {

// The palette index of a scheme colour (1 to 6).
uint8_t scheme(int number) { return uint8_t(wm_convert_colour(WM_SCHEME_1 + number - 1) & 0xFF); }

// The window's background under the button: the pattern at the window's phase plus the
// button's position (and `shift` more along both axes), or the window's colour.
void fill_background(uint8_t* picture, int32_t width, int32_t height, const Window* window, int32_t x,
                     int32_t y, int32_t shift) {
    const uint8_t* pattern = wm_pattern();
    if ((window->colour & 0xFFFF) == WM_COLOUR_BACKGROUND && pattern) {
        tile_pattern(picture, width, height, width, pattern, window->pattern_x + x + shift,
                     window->pattern_y + y + shift);
        return;
    }
    int32_t colour = wm_convert_colour(window->colour) & 0xFFFF;
    fill_rect(picture, width, height, width, uint8_t(colour < 0x100 ? colour : scheme(1)));
}

// Text and bevels of one picture: raised for the up picture, sunken for the down one.
void decorate(uint8_t* picture, int32_t width, int32_t height, const char* text, bool down) {
    int32_t text_x = down ? 9 : 8;
    font_draw_text(picture + 3 * width + text_x, text, width - text_x, width,
                   uint32_t(scheme(4)) | uint32_t(WM_TEXT_SHADOW));
    uint8_t light = scheme(2), dark = scheme(3);
    if (down) {
        uint8_t swap = light;
        light = dark;
        dark = swap;
    }
    draw_shaded_rect(picture, width, 2, 2, width - 3, height - 3, light, dark);
    draw_shaded_rect(picture, width, 1, 1, width - 2, height - 2, light, dark);
    draw_rect(picture, width, 0, 0, width - 1, height - 1, color_match(0));
}

} // namespace

int32_t btn_create_text(int window_id, int32_t x, int32_t y, int32_t code_enter, int32_t code_leave,
                        int32_t code_down, int32_t code_up, const char* text, int32_t flags) {
    const Window* window = wm_window(window_id);
    if (!window || !text) return -1;
    int32_t width = font_text_width(text) + 16;
    int32_t height = font_line_height() + 6;
    if (x < 0 || y < 0 || x + width > window->width || y + height > window->height) return -1;
    size_t size = size_t(width) * size_t(height);
    uint8_t* up = static_cast<uint8_t*>(heap_alloc(size));
    uint8_t* down = static_cast<uint8_t*>(heap_alloc(size));
    if (!up || !down) {
        heap_free(up);
        heap_free(down);
        return -1;
    }
    fill_background(up, width, height, window, x, y, 1);
    fill_background(down, width, height, window, x, y, 0);
    shade_area(up, width, height, width);
    decorate(up, width, height, text, false);
    decorate(down, width, height, text, true);
    int32_t id = btn_create(window_id, x, y, width, height, code_enter, code_leave, code_down, code_up, up, down,
                            nullptr, flags & ~BF_CALLER_IMAGES);
    if (id < 0) {
        heap_free(up);
        heap_free(down);
        return -1;
    }
    btn_find(id)->flags &= ~BF_CALLER_IMAGES;
    return id;
}
