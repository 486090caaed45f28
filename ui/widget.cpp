// Text regions: one-line fields of a window with their own font, colours and alignment, in an
// array grown one record at a time (number n is record n - 1; a released record is reused).
// The edit box and the screens draw into them; window_delete releases the regions of its
// window. The widgets' start and end are here too.
#include "ui/widget.h"

#include <cstring>

#include "app/tracked_alloc.h"
#include "ui/font_scope.h"
#include "ui/widget_internal.h"
#include "ui/window.h"
#include "wm/wm.h"

namespace {

const char SOURCE[] = "widget";

text_region* g_regions = nullptr;
int32_t g_region_count = 0;

text_region* region_record(int region) {
    if (region < 1 || region > g_region_count || !g_regions[region - 1].in_use) return nullptr;
    return &g_regions[region - 1];
}

} // namespace

const text_region* text_region_record(int region) { return region_record(region); }

void widgets_init() {
    g_region_count = 0;
    status_bar_free();
}

void widgets_exit() {
    edit_box_release();
    if (g_regions) tracked_free(g_regions, SOURCE, __LINE__);
    g_regions = nullptr;
    g_region_count = 0;
    status_bar_free();
}

// ---- Text regions ------------------------------------------------------------------------------

int text_region_create(int32_t x, int32_t y, int32_t width, int32_t font, int32_t alignment,
                       int32_t colour, int32_t background) {
    int id = window_current_id();
    if (id < 0) return 0;
    int32_t n = 0;
    while (n < g_region_count && g_regions[n].in_use) n++;
    if (n == g_region_count) {
        g_regions = static_cast<text_region*>(
            tracked_realloc(g_regions, sizeof(text_region) * size_t(g_region_count + 1), SOURCE, __LINE__));
        g_region_count++;
    }
    text_region& region = g_regions[n];
    int32_t shadow = (colour & WM_TEXT_SHADOW) ? 1 : 0;
    int32_t height;
    {
        font_scope scope(font);
        height = font_line_height();
    }
    region = {id, 1, x, y, width + shadow, height + shadow, alignment, colour, background, font};
    return n + 1;
}

int text_region_draw(int number, const char* text) {
    const text_region* region = region_record(number);
    if (!region || !text) return 0;
    wm_fill(region->window, region->x, region->y, region->width, region->height, region->background);
    font_scope scope(region->font);
    draw_text_line(region->window, text, int32_t(strnlen(text, TEXT_LINE_MAX)), region->width,
                   wm_height(region->window), region->x, region->y, region->colour | WM_TEXT_NO_FILL,
                   region->alignment);
    return 1;
}

void text_regions_release_window(int id) {
    for (int32_t n = 0; n < g_region_count; n++)
        if (g_regions[n].in_use && g_regions[n].window == id) g_regions[n].in_use = 0;
}

int text_region_free(int number) {
    text_region* region = region_record(number);
    if (!region) return 0;
    region->in_use = 0;
    return 1;
}
