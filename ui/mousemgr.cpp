// Loads the installer's pointer picture, finds its hot spot and hands it to the pointer;
// keeps the built-in arrow for when there is no picture. The installer's start-up and
// clean-up call it.
#include "ui/mousemgr.h"

#include <cstdio>

#include "app/settings.h"
#include "app/tracked_alloc.h"
#include "db/color.h"
#include "db/debug.h"
#include "ui/pcx.h"
#include "wm/mouse.h"

namespace {

const char SOURCE[] = "mousemgr";

// The built-in arrow: '#' black, 'o' white, '.' transparent.
const char* const DEFAULT_ROWS[CURSOR_DEFAULT_HEIGHT] = {
    "#........", "##.......", "#o#......", "#oo#.....", "#ooo#....",
    "#oooo#...", "#ooooo#..", "#oooooo#.", "#oooo####", "#o#oo#...",
    "##.#oo#..", "#..#oo#..", "....#oo#.", "....#oo#.", ".....##..",
};

uint8_t g_default[CURSOR_DEFAULT_WIDTH * CURSOR_DEFAULT_HEIGHT];
uint8_t* g_picture = nullptr;

void release_picture() {
    if (g_picture) tracked_free(g_picture, SOURCE, __LINE__);
    g_picture = nullptr;
}

// The arrow in the colours of the current palette. It is built from its pattern at every
// use, so a palette changed since the last load cannot leave it in stale colours.
const uint8_t* default_arrow() {
    uint8_t black = color_match(0);
    uint8_t white = color_match(0x7FFF);
    for (int32_t y = 0; y < CURSOR_DEFAULT_HEIGHT; y++)
        for (int32_t x = 0; x < CURSOR_DEFAULT_WIDTH; x++) {
            char c = DEFAULT_ROWS[y][x];
            g_default[y * CURSOR_DEFAULT_WIDTH + x] = c == '#' ? black : c == 'o' ? white : 0;
        }
    return g_default;
}

} // namespace

void cursor_hot_spot(const uint8_t* pixels, int32_t width, int32_t height, int32_t* x, int32_t* y) {
    int64_t count = int64_t(width) * height, i = 0;
    while (i < count && pixels[i] == 0) i++;
    *x = width > 0 ? int32_t(i % width) : 0;
    *y = width > 0 ? int32_t(i / width) : 0;
}

int cursor_picture_usable(const uint8_t* pixels, int32_t width, int32_t height, char* fault,
                          size_t fault_size) {
    if (width > CURSOR_MAX_WIDTH || height > CURSOR_MAX_HEIGHT) {
        snprintf(fault, fault_size, "is %d x %d; the screen is %d x %d", width, height,
                 CURSOR_MAX_WIDTH, CURSOR_MAX_HEIGHT);
        return 0;
    }
    int32_t hot_x, hot_y;
    cursor_hot_spot(pixels, width, height, &hot_x, &hot_y);
    if (hot_y >= height) {
        snprintf(fault, fault_size, "has no visible pixel, so its hot spot (%d, %d) lies outside "
                 "the picture", hot_x, hot_y);
        return 0;
    }
    return 1;
}

void cursor_load() {
    mouse_set_sensitivity(1.0);
    const char* name = "";
    settings_get_string(setup_settings(), "Startup", "Mouse", &name);
    if (!name) name = "";
    debug_printf("Loading mouse graphic, %s... ", name);
    uint8_t palette[768];
    int32_t width = 0, height = 0;
    uint8_t* picture = name[0] ? pcx_load(name, &width, &height, palette) : nullptr;
    char fault[PCX_FAULT_SIZE];
    if (picture && !cursor_picture_usable(picture, width, height, fault, sizeof fault)) {
        debug_printf("%s %s ", name, fault);
        tracked_free(picture, SOURCE, __LINE__);
        picture = nullptr;
    }
    if (picture) {
        int32_t hot_x, hot_y;
        cursor_hot_spot(picture, width, height, &hot_x, &hot_y);
        debug_printf("(hot spot x: %d, y: %d)\n", hot_x, hot_y);
        if (mouse_set_shape(picture, width, height, width, hot_x, hot_y, 0) == 0) {
            release_picture();
            g_picture = picture;
            mouse_show();
            return;
        }
        tracked_free(picture, SOURCE, __LINE__);
    }
    debug_printf("(using default cursor)\n");
    mouse_set_shape(default_arrow(), CURSOR_DEFAULT_WIDTH, CURSOR_DEFAULT_HEIGHT, CURSOR_DEFAULT_WIDTH, 0, 0, 0);
    release_picture();
    mouse_show();
}

int cursor_free() {
    mouse_hide();
    mouse_set_shape(nullptr, 0, 0, 0, 0, 0, 0);
    release_picture();
    return 1;
}
