// Video output on the display service: the mode table, opening and closing the screen, the
// screen-copy routines and the palette operations. Copies are dropped while the application is
// in the background (the shell keeps that flag); the shell repaints everything on return.
#include "wm/video.h"

#include <cstddef>

#include "platform/display.h"
#include "wm/shell.h"

namespace {

// The open flag, the screen rectangle (empty while closed), the installed copy routines, the
// palette hook, a buffer that palette reads fill, and the MMX flag.
struct video_state {
    bool open;
    Rect screen;
    video_blit_fn blit;
    video_blit_keyed_fn blit_keyed;
    video_palette_hook_fn palette_hook;
    uint8_t palette[768];
    int mmx;
};

// Right -1 and bottom -1 make video_screen_width and video_screen_height return 0 before a mode is
// open.
video_state g_video = {false, {0, 0, -1, -1}, nullptr, nullptr, nullptr, {}, 0};

// The 8-bit screen copy: straight into the display's frame.
void screen_copy(const uint8_t* source, int pitch, int, int source_x, int source_y, int width,
                 int height, int x, int y) {
    // The source height argument is ignored; copies made while the program is in the background
    // are simply skipped.
    if (!shell_is_active() || !source || width <= 0 || height <= 0) return;
    // The cast makes source_y times pitch a ptrdiff_t product rather than an int one.
    display_copy(source + ptrdiff_t(source_y) * pitch + source_x, pitch, x, y, width, height);
}

int set_up_8bit(int width, int height) { return video_set_mode(width, height, 8); }
// Table entries with this routine are listed sizes that cannot be opened; selecting one returns
// -1.
int mode_not_offered() { return -1; }

int mode_320x200() { return set_up_8bit(320, 200); }
int mode_640x480() { return set_up_8bit(640, 480); }
int mode_320x400() { return set_up_8bit(320, 400); }
int mode_640x400() { return set_up_8bit(640, 400); }
int mode_800x600() { return set_up_8bit(800, 600); }
int mode_1024x768() { return set_up_8bit(1024, 768); }
int mode_1280x1024() { return set_up_8bit(1280, 1024); }

void palette_changed() {
    if (g_video.palette_hook) g_video.palette_hook();
}

} // namespace

const video_mode video_modes[VIDEO_MODE_COUNT] = {
    {320, 200, mode_320x200},   {640, 480, mode_640x480},     {640, 240, mode_not_offered},
    {320, 400, mode_320x400},   {640, 200, mode_not_offered}, {640, 400, mode_640x400},
    {800, 300, mode_not_offered}, {800, 600, mode_800x600},   {1024, 384, mode_not_offered},
    {1024, 768, mode_1024x768}, {1280, 512, mode_not_offered}, {1280, 1024, mode_1280x1024},
};

int video_set_mode(int width, int height, int bits) {
    if (bits != 8) return -1;
    // Only 8 bits per pixel are accepted; display_start is called on every mode set, before
    // display_open.
    if (display_start() != 0) return -1;
    // Reopening keeps the palette: the display service carries it over to the new frame.
    if (display_open(width, height, bits) != 0) return -1;
    g_video.open = true;
    g_video.screen = {0, 0, width - 1, height - 1};
    // A successful mode set restores the default copy routine and clears the keyed one, undoing
    // any earlier video_set_blit.
    video_enable_mmx(1);
    g_video.blit = screen_copy;
    g_video.blit_keyed = nullptr;
    return 0;
}

void video_close() {
    if (!g_video.open) return;
    g_video.open = false;
    // Back to the empty rectangle, so width and height read 0 again.
    g_video.screen = {0, 0, -1, -1};
    g_video.blit = nullptr;
    g_video.blit_keyed = nullptr;
    display_stop();
}

int video_is_open() { return g_video.open ? 1 : 0; }

Rect video_screen_rect() { return g_video.screen; }
int video_screen_width() { return g_video.screen.right + 1; }
int video_screen_height() { return g_video.screen.bottom + 1; }

void video_blit(const uint8_t* source, int pitch, int source_height, int source_x, int source_y,
                int width, int height, int x, int y) {
    if (g_video.blit) g_video.blit(source, pitch, source_height, source_x, source_y, width, height, x, y);
}

video_blit_keyed_fn video_blit_keyed() { return g_video.blit_keyed; }

video_blit_fn video_set_blit(video_blit_fn plain, video_blit_keyed_fn keyed) {
    video_blit_fn previous = g_video.blit;
    // A null plain routine restores the default while open and leaves none while closed; the
    // previous plain routine is returned so a caller can put it back.
    g_video.blit = plain ? plain : (g_video.open ? screen_copy : nullptr);
    g_video.blit_keyed = keyed;
    return previous;
}

void video_set_palette_entry(int index, int red, int green, int blue) {
    uint8_t rgb[3] = {uint8_t(red), uint8_t(green), uint8_t(blue)};
    video_set_palette_range(rgb, index, 1);
}

void video_set_palette_range(const uint8_t* rgb, int first, int count) {
    // The range must lie within 0..255: first 250 with count 6 is accepted, count 7 is rejected;
    // the hook runs only after a change reached the display.
    if (!g_video.open || !rgb || first < 0 || count <= 0 || first + count > 256) return;
    display_set_palette(rgb, first, count);
    palette_changed();
}

void video_set_palette(const uint8_t* rgb768) { video_set_palette_range(rgb768, 0, 256); }

int video_get_palette_entry(int index, int* red, int* green, int* blue) {
    if (!g_video.open || index < 0 || index > 255) return -1;
    // Each read refills the shared buffer from the display, so the pointer from video_get_palette
    // shows the latest read.
    if (display_get_palette(g_video.palette) != 0) return -1;
    *red = g_video.palette[3 * index];
    *green = g_video.palette[3 * index + 1];
    *blue = g_video.palette[3 * index + 2];
    return 0;
}

const uint8_t* video_get_palette() {
    if (!g_video.open || display_get_palette(g_video.palette) != 0) return nullptr;
    return g_video.palette;
}

void video_set_palette_hook(video_palette_hook_fn hook) { g_video.palette_hook = hook; }
video_palette_hook_fn video_get_palette_hook() { return g_video.palette_hook; }

// Only stored here; video_mmx_enabled is its one reader in this file.
void video_enable_mmx(int flag) { g_video.mmx = flag ? 1 : 0; }
int video_mmx_enabled() { return g_video.mmx; }
