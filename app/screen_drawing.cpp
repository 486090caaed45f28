// The installer's colours and drawing helpers (shaded lines, bevels, translucent panels,
// bevelled button pictures). The install panel and the completion screen call them; everything
// draws into managed windows.
#include "app/screen_drawing.h"

#include <cstdio>
#include <cstring>

#include "app/settings.h"
#include "app/tracked_alloc.h"
#include "db/color.h"
#include "ui/window.h"
#include "ui/window_button.h"
#include "wm/mouse.h"
#include "wm/wm.h"

namespace {

const char SOURCE[] = "instutil";

int32_t abs32(int32_t value) { return value < 0 ? -value : value; }
int32_t sign32(int32_t value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

uint8_t nearest_black() { return color_match(0); }

// One colour key of "Startup": the named colour, the default when the key is absent, and
// `unknown` when it names no colour of the table.
uint8_t startup_color(const sorted_dict* settings, const char* key, const named_color& absent, const named_color& unknown) {
    const char* name = nullptr;
    const named_color* colour = &absent;
    if (settings_get_string(settings, "Startup", key, &name) && name) {
        const named_color* found = find_named_color(name);
        colour = found ? found : &unknown;
    }
    return palette_index_of(colour->red, colour->green, colour->blue);
}

} // namespace

// ---- Colours ----------------------------------------------------------------------------

uint8_t palette_index_of(int32_t red, int32_t green, int32_t blue) {
    return color_match(uint32_t(red << 10 | green << 5 | blue));
}

screen_colors screen_colors_load(const sorted_dict* settings) {
    screen_colors colours;
    colours.text = startup_color(settings, "TextColor", {"", 26, 26, 26}, {"", 26, 26, 26});
    colours.highlight = startup_color(settings, "TextHighlightColor", {"", 31, 31, 11}, {"", 31, 31, 31});
    // The key is spelt "ControlHightlightColor" in the settings products already ship with; the
    // correct spelling is taken too, and the old one wins when both are there.
    const char* focus_key = "ControlHightlightColor";
    const char* ignored = nullptr;
    if (!settings_get_string(settings, "Startup", focus_key, &ignored)) focus_key = "ControlHighlightColor";
    colours.focus = startup_color(settings, focus_key, {"", 31, 31, 11}, {"", 31, 31, 11});
    return colours;
}

// ---- Drawing helpers --------------------------------------------------------------------

uint8_t shade_index(uint8_t index, double factor) {
    const uint8_t* table = color_intensity_table();
    int32_t level = int32_t(factor * 65536.0);
    if (level < 0) level = 0;
    int32_t column = level >> 9;
    if (column > 255) column = 255;
    return table ? table[size_t(index) * 256 + size_t(column)] : index;
}

void shade_line(uint8_t* buffer, int32_t row_length, int32_t x0, int32_t y0, int32_t x1,
                int32_t y1, double factor) {
    if (!buffer) return;
    int32_t step_x = sign32(x1 - x0), step_y = sign32(y1 - y0);
    int32_t ax = 2 * abs32(x1 - x0), ay = 2 * abs32(y1 - y0);
    int32_t x = x0, y = y0;
    auto shade = [&]() {
        uint8_t* pixel = buffer + size_t(y) * size_t(row_length) + size_t(x);
        *pixel = shade_index(*pixel, factor);
    };
    if (ax > ay) {
        int32_t error = ay - ax / 2;
        for (;;) {
            shade();
            if (x == x1) return;
            if (error >= 0) {
                y += step_y;
                error -= ax;
            }
            x += step_x;
            error += ay;
        }
    }
    int32_t error = ax - ay / 2;
    for (;;) {
        shade();
        if (y == y1) return;
        if (error >= 0) {
            x += step_x;
            error -= ay;
        }
        y += step_y;
        error += ax;
    }
}

void bevel_rect(uint8_t* buffer, int32_t row_length, int32_t x, int32_t y, int32_t width,
                int32_t height, double top_left, double bottom_right) {
    if (width <= 0 || height <= 0) return;
    int32_t right = x + width - 1, bottom = y + height - 1;
    shade_line(buffer, row_length, x, y, right, y, top_left);
    shade_line(buffer, row_length, x, y, x, bottom, top_left);
    shade_line(buffer, row_length, x, bottom, right, bottom, bottom_right);
    shade_line(buffer, row_length, right, y, right, bottom, bottom_right);
}

void bevel_frame(uint8_t* buffer, int32_t row_length, int32_t x, int32_t y, int32_t width,
                 int32_t height, int32_t thickness, double top_left, double bottom_right) {
    for (int32_t i = 0; i < thickness; i++)
        bevel_rect(buffer, row_length, x + i, y + i, width - 2 * i, height - 2 * i, top_left,
                   bottom_right);
}

int translucent_panel(const char* name, int32_t x, int32_t y, int32_t width, int32_t height,
                      double brightness, int32_t window_flags) {
    const uint8_t* under = window_buffer();
    int32_t under_width = window_width(), under_height = window_height();
    if (window_create(name, x, y, width, height, nearest_black(), window_flags) < 0) return 0;
    // A window the window manager refused leaves its slot free: the name is not found then.
    if (window_push(name) < 0) return 0;
    uint8_t* panel = window_buffer();
    if (!panel || window_width() != width || window_height() != height) {
        window_pop();
        window_delete(name);
        return 0;
    }
    // The pixels under the panel, as far as the window below has any.
    if (under) {
        for (int32_t row = 0; row < height; row++) {
            int32_t source_y = y + row;
            if (source_y < 0 || source_y >= under_height) continue;
            for (int32_t column = 0; column < width; column++) {
                int32_t source_x = x + column;
                if (source_x < 0 || source_x >= under_width) continue;
                panel[size_t(row) * size_t(width) + size_t(column)] =
                    under[size_t(source_y) * size_t(under_width) + size_t(source_x)];
            }
        }
    }
    size_t pixels = size_t(width) * size_t(height);
    for (size_t i = 0; i < pixels; i++) panel[i] = shade_index(panel[i], brightness);
    bevel_frame(panel, width, 0, 0, width, height, 3, 1.3, 0.8);
    window_pop();
    return 1;
}

int bevel_button(const char* name, int32_t x, int32_t y, int32_t width, int32_t height,
                 int32_t button_flags, int32_t row_length) {
    const uint8_t* window_pixels = window_buffer();
    if (!window_pixels || width <= 0 || height <= 0) return 0;
    if (!button_create(name, x, y, width, height, button_flags | BUTTON_OWN_PICTURES)) return 0;
    size_t size = size_t(width) * size_t(height);
    uint8_t* sunken = static_cast<uint8_t*>(tracked_malloc(size, SOURCE, __LINE__));
    uint8_t* raised = static_cast<uint8_t*>(tracked_malloc(size, SOURCE, __LINE__));
    if (!sunken || !raised) {
        tracked_free(sunken, SOURCE, __LINE__);
        tracked_free(raised, SOURCE, __LINE__);
        return 0;
    }
    // The button takes pixels of value 0 for holes in it; the panel's darkest shade stands in
    // for them so that the whole face takes the pointer.
    uint8_t black = nearest_black();
    if (black == 0) black = shade_index(1, 0.0);
    for (int32_t row = 0; row < height; row++)
        for (int32_t column = 0; column < width; column++) {
            uint8_t pixel = window_pixels[size_t(y + row) * size_t(row_length) + size_t(x + column)];
            if (pixel == 0) pixel = black;
            sunken[size_t(row) * size_t(width) + size_t(column)] = pixel;
        }
    memcpy(raised, sunken, size);
    bevel_frame(sunken, width, 0, 0, width, height, 2, 0.8, 1.3);
    bevel_frame(raised, width, 0, 0, width, height, 2, 1.3, 0.8);
    int result = button_set_pictures(name, sunken, raised, nullptr, width, height, width);
    tracked_free(sunken, SOURCE, __LINE__);
    tracked_free(raised, SOURCE, __LINE__);
    return result;
}
