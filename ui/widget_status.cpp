// The status bar: one for the program, an empty and a full picture of the same size drawn
// over each other so that the full one shows from the left up to the shown fraction. The
// installing screen creates it and the file transfer moves it after every block.
#include <cstring>

#include "app/tracked_alloc.h"
#include "db/debug.h"
#include "ui/datafile.h"
#include "ui/widget.h"
#include "ui/window.h"
#include "wm/wm.h"

namespace {

const char SOURCE[] = "widget";

struct status_bar {
    status_bar_state state;
    uint8_t* full;
    uint8_t* empty;
};

status_bar g_bar = {};

void release(uint8_t* picture) {
    if (picture) tracked_free(picture, SOURCE, __LINE__);
}

// Copies width × height pixels of a picture (pitch = its width) into the window's buffer,
// cut to the window.
void copy_into_window(uint8_t* buffer, int32_t window_width, int32_t window_height,
                      const uint8_t* picture, int32_t picture_width, int32_t columns, int32_t rows,
                      int32_t x, int32_t y) {
    int32_t skip_x = x < 0 ? -x : 0, skip_y = y < 0 ? -y : 0;
    int32_t right = x + columns < window_width ? x + columns : window_width;
    int32_t bottom = y + rows < window_height ? y + rows : window_height;
    int32_t width = right - (x + skip_x), height = bottom - (y + skip_y);
    if (width <= 0 || height <= 0) return;
    for (int32_t row = 0; row < height; row++)
        memcpy(buffer + size_t(y + skip_y + row) * size_t(window_width) + size_t(x + skip_x),
               picture + size_t(skip_y + row) * size_t(picture_width) + size_t(skip_x), size_t(width));
}

void draw_bar() {
    const status_bar_state& bar = g_bar.state;
    if (!bar.active) return;
    uint8_t* buffer = wm_buffer(bar.id);
    if (!buffer) return;
    int32_t window_width = wm_width(bar.id), window_height = wm_height(bar.id);
    copy_into_window(buffer, window_width, window_height, g_bar.empty, bar.width, bar.width, bar.height,
                     bar.x, bar.y);
    int32_t shown = bar.shown < 0 ? 0 : bar.shown > bar.width ? bar.width : bar.shown;
    copy_into_window(buffer, window_width, window_height, g_bar.full, bar.width, shown, bar.height, bar.x,
                     bar.y);
    Rect area = {bar.x, bar.y, bar.x + bar.width - 1, bar.y + bar.height - 1};
    wm_draw_rect(bar.id, &area);
}

// Columns of a bar `width` wide for a fraction; fractions outside 0 to 1 are held there.
int32_t columns_of(int32_t width, double fraction) {
    if (!(fraction > 0.0)) return 0;
    if (fraction >= 1.0) return width;
    return int32_t(width * fraction);
}

} // namespace

void status_bar_create(int id, const char* name, const char* full, const char* empty, int32_t x,
                       int32_t y) {
    (void)name;
    status_bar_free();
    int32_t full_width = 0, full_height = 0, empty_width = 0, empty_height = 0;
    uint8_t* full_picture = load_picture(full, &full_width, &full_height);
    uint8_t* empty_picture = load_picture(empty, &empty_width, &empty_height);
    if (!full_picture || !empty_picture) {
        release(full_picture);
        release(empty_picture);
        debug_printf("status bar pictures not loaded\n");
        return;
    }
    if (full_width != empty_width || full_height != empty_height) {
        release(full_picture);
        release(empty_picture);
        debug_printf("status bar dimensions not the same\n");
        return;
    }
    Rect rect;
    window_rect(&rect);
    if (x == -1) x = (rect.right - full_width) / 2;
    if (y == -1) y = rect.bottom - full_height - STATUS_BAR_BOTTOM_MARGIN;
    g_bar.full = full_picture;
    g_bar.empty = empty_picture;
    g_bar.state = status_bar_state{1, id, x, y, full_width, full_height, 0, 0, 0};
    draw_bar();
}

void status_bar_set(const char* name, double shown, double target, const char* file, int line) {
    (void)name;
    (void)file;
    (void)line;
    status_bar_state& bar = g_bar.state;
    if (!bar.active) return;
    bar.shown = columns_of(bar.width, shown);
    bar.start = bar.shown;
    bar.target = columns_of(bar.width, target);
    draw_bar();
}

void status_bar_free() {
    release(g_bar.full);
    release(g_bar.empty);
    g_bar = {};
}

status_bar_state status_bar_get() { return g_bar.state; }
