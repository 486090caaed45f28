// The pause (Alt+P by default) and the screen dump (Alt+C by default) that the event loop runs
// instead of queueing their keys, and the capture of the whole screen that the dump and the
// script player's "dump" share.
#include <cstddef>
#include <cstring>

#include "db/color.h"
#include "db/font.h"
#include "db/memory.h"
#include "wm/button.h"
#include "wm/input_internal.h"
#include "wm/screen_dump.h"
#include "wm/video.h"
#include "wm/wm.h"

namespace {

// The caller's buffer while input_capture_screen redraws the screen; it is non-null only during a
// capture, which is also how a second, nested capture is refused.
uint8_t* g_capture = nullptr;
// Bytes per row of g_capture, which is the screen's width.
int g_capture_pitch = 0;

// Stands in for the screen copy while the screen is captured.
void copy_into_capture(const uint8_t* source, int pitch, int, int source_x, int source_y, int width,
                       int height, int x, int y) {
    // Copies a width × height block, one byte per pixel, from (source_x, source_y) in the source
    // to (x, y) in the capture; the third argument is not used.
    if (!source || width <= 0 || height <= 0) return;
    const uint8_t* from = source + ptrdiff_t(source_y) * pitch + source_x;
    uint8_t* to = g_capture + ptrdiff_t(y) * g_capture_pitch + x;
    for (int row = 0; row < height; row++)
        memcpy(to + ptrdiff_t(row) * g_capture_pitch, from + ptrdiff_t(row) * pitch, size_t(width));
}

} // namespace

// Swaps the blit routine for copy_into_capture, redraws the whole screen so that every window
// lands in `pixels`, then restores the previous routine. Returns -1 for a null buffer, before the
// window manager is initialised, or while another capture runs.
int input_capture_screen(uint8_t* pixels) {
    if (!pixels || !wm_is_initialised() || g_capture) return -1;
    Rect screen = video_screen_rect();
    g_capture = pixels;
    // The row length is taken from the screen rectangle's right edge plus one.
    g_capture_pitch = screen.right + 1;
    video_blit_fn previous = video_set_blit(copy_into_capture, nullptr);
    wm_refresh_screen(&screen);
    video_set_blit(previous, nullptr);
    g_capture = nullptr;
    return 0;
}

int screen_dump() {
    if (!wm_is_initialised()) return -1;
    int width = video_screen_width();
    int height = video_screen_height();
    // One byte per pixel, the layout copy_into_capture writes.
    uint8_t* pixels = static_cast<uint8_t*>(heap_alloc(size_t(width) * size_t(height)));
    if (!pixels) return -1;
    int result = input_capture_screen(pixels);
    if (result == 0) {
        // With no dump routine set, the picture is written by screen_dump_bmp.
        input_dump_fn writer = g_input.dump_routine ? g_input.dump_routine : screen_dump_bmp;
        result = writer(width, height, pixels, palette_system());
    }
    heap_free(pixels);
    return result;
}

int input_default_pause() {
    const char* text = "Paused";
    int32_t h = font_line_height();
    int32_t width = font_text_width(text) + 32;
    int32_t height = 3 * h + 16;
    int window = wm_create((video_screen_width() - width) / 2, (video_screen_height() - height) / 2, width,
                           height, WM_COLOUR_BACKGROUND, WF_ON_TOP | WF_MODAL);
    if (window < 0) return -1;
    wm_frame(window);
    wm_text(window, text, 0, 16, 8, color_match(0x7C00));
    int32_t done_width = font_text_width("Done") + 16;
    // The button is given KEY_ESCAPE, the key that ends the wait in input_pause.
    btn_create_text(window, (width - done_width) / 2, height - h - 14, -1, -1, -1, KEY_ESCAPE, "Done", 0);
    wm_draw(window);
    return window;
}

void input_pause() {
    // Because `paused` is set before waiting, a call made from inside the wait returns at once
    // instead of nesting.
    if (g_input.paused || !g_input.pause_routine) return;
    g_input.paused = true;
    int window = g_input.pause_routine();
    while (input_get() != KEY_ESCAPE) {
    }
    g_input.paused = false;
    // A pause routine may return a negative value to say it made no window.
    if (window >= 0) wm_destroy(window);
}

int input_is_paused() { return g_input.paused ? 1 : 0; }
