// Pictures and fills in the current managed window: whole-window images (scaled when their
// size differs), rectangle copies, colour fills, and the nearest-neighbour scaler that
// managed buttons use for their pictures too. Backgrounds from picture files are in
// window_background.cpp.
#include <cstring>

#include "db/color.h"
#include "db/debug.h"
#include "ui/window_internal.h"
#include "wm/draw.h"
#include "wm/wm.h"

namespace {

// A 16.16 step split into its integer part and its fraction.
struct scale_step {
    int32_t whole;
    uint32_t fraction;
};

// Works in 64 bits so that `source << 16` cannot overflow, then splits the quotient; for example
// source 3 and destination 4 give 196608 / 4 = 49152, which is whole 0 and fraction 0xC000 (0.75).
// The destination must not be zero, and the scaler checks this before calling.
scale_step step_of(int32_t source, int32_t destination) {
    int64_t step = (int64_t(source) << 16) / destination;
    return {int32_t(step >> 16), uint32_t(step & 0xFFFF)};
}

// Cuts the area (x, y, width, height) to the current window; the columns and rows cut off
// at the left and top come back in `skip_x`, `skip_y`. The window's buffer, or null when no
// window is current or nothing of the area is inside.
uint8_t* clip_to_window(const char* what, int32_t* x, int32_t* y, int32_t* width, int32_t* height,
                        int32_t* skip_x, int32_t* skip_y, int32_t* pitch) {
    // For example, with x -5 and width 20 in a window 10 wide: skip_x is 5, left is 0, right is
    // min(15, 10) = 10, so width becomes 10.
    int id = window_current_id();
    uint8_t* buffer = wm_buffer(id);
    if (!buffer) return nullptr;
    int32_t window_width = wm_width(id), window_height = wm_height(id);
    *skip_x = *x < 0 ? -*x : 0;
    *skip_y = *y < 0 ? -*y : 0;
    int32_t left = *x + *skip_x, top = *y + *skip_y;
    int32_t right = *x + *width < window_width ? *x + *width : window_width;
    int32_t bottom = *y + *height < window_height ? *y + *height : window_height;
    // Reports only when some side was actually cut; an area fully inside the window passes
    // silently.
    if (left != *x || top != *y || right != *x + *width || bottom != *y + *height)
        debug_printf("%s: area %d,%d %dx%d cut to the window (%dx%d)\n", what, *x, *y, *width, *height,
                     window_width, window_height);
    // An area wholly outside gives null here, and blit then draws nothing but still reports
    // success.
    if (right <= left || bottom <= top) return nullptr;
    *x = left;
    *y = top;
    *width = right - left;
    *height = bottom - top;
    *pitch = window_width;
    return buffer;
}

int blit(const char* what, const uint8_t* pixels, int32_t pitch, int32_t x, int32_t y,
         int32_t width, int32_t height, bool transparent) {
    // Gives 0 only when no window is current; an area clipped away or null pixels still give 1.
    if (window_current_id() < 0) return 0;
    int32_t skip_x, skip_y, window_pitch;
    uint8_t* buffer = clip_to_window(what, &x, &y, &width, &height, &skip_x, &skip_y, &window_pitch);
    if (!buffer || !pixels) return 1;
    // The source start moves by the rows and columns cut off, so the visible part lines up with
    // the clipped destination.
    const uint8_t* from = pixels + size_t(skip_y) * size_t(pitch) + size_t(skip_x);
    uint8_t* to = buffer + size_t(y) * size_t(window_pitch) + size_t(x);
    if (transparent) copy_rect_transparent(from, width, height, pitch, to, window_pitch);
    else copy_rect(from, width, height, pitch, to, window_pitch);
    return 1;
}

// Maps 0..1 to a 5-bit level; NaN and non-positive values give 0 because `!(fraction > 0.0)` holds
// for them. For example, 0.5 gives 15.
int32_t component(double fraction) {
    if (!(fraction > 0.0)) return 0;
    if (fraction >= 1.0) return 31;
    return int32_t(fraction * 31);
}

} // namespace

void scale_image(uint8_t* destination, int32_t width, int32_t height, const uint8_t* source,
                 int32_t source_width, int32_t source_height) {
    // Both images are taken as tightly packed, so pitch equals width on each side.
    scale_image_pitch(destination, width, width, height, source, source_width, source_width, source_height);
}

void scale_image_pitch(uint8_t* destination, int32_t pitch, int32_t width, int32_t height,
                       const uint8_t* source, int32_t source_pitch, int32_t source_width,
                       int32_t source_height) {
    // Empty sizes draw nothing; this also keeps step_of from dividing by zero.
    if (width <= 0 || height <= 0 || source_width <= 0 || source_height <= 0) return;
    if (width == source_width && height == source_height) {
        copy_rect(source, width, height, source_pitch, destination, pitch);
        return;
    }
    // For example, 4 source columns into 8 give a step of 0x8000 (whole 0, fraction 0x8000), which
    // reads columns 0,0,1,1,2,2,3,3.
    scale_step across = step_of(source_width, width);
    scale_step down = step_of(source_height, height);
    int32_t source_row = 0;
    int32_t previous_row = -1;
    uint32_t row_fraction = 0;
    for (int32_t y = 0; y < height; y++) {
        uint8_t* out = destination + size_t(y) * size_t(pitch);
        // Only while enlarging (whole 0) can the source row repeat; the first row never matches
        // because previous_row starts at -1.
        if (down.whole == 0 && source_row == previous_row) {
            // Enlarging: the row is the one above it again.
            memcpy(out, out - pitch, size_t(width));
        } else {
            const uint8_t* in = source + size_t(source_row) * size_t(source_pitch);
            int32_t column = 0;
            uint32_t fraction = 0;
            for (int32_t x = 0; x < width; x++) {
                out[x] = in[column];
                column += across.whole;
                fraction += across.fraction;
                // The carry from the 16-bit fraction moves one extra column.
                if (fraction >= 0x10000) {
                    column++;
                    fraction &= 0xFFFF;
                }
            }
        }
        // Rows advance with the same 16.16 carry scheme as columns.
        previous_row = source_row;
        source_row += down.whole;
        row_fraction += down.fraction;
        if (row_fraction >= 0x10000) {
            source_row++;
            row_fraction &= 0xFFFF;
        }
    }
}

void window_show_image(const uint8_t* pixels, int32_t width, int32_t height, int32_t pitch) {
    const managed_window* record = window_current_record();
    uint8_t* buffer = window_buffer();
    if (!record || !buffer || !pixels) return;
    int32_t window_width = wm_width(record->id), window_height = wm_height(record->id);
    // The flat copy needs tight rows and the exact window size; any other case goes through the
    // scaler with the window width as pitch.
    if (width == pitch && width == window_width && height == window_height)
        memcpy(buffer, pixels, size_t(width) * size_t(height));
    else
        scale_image_pitch(buffer, window_width, window_width, window_height, pixels, pitch, width, height);
}

// The unnamed parameter is ignored.
int window_blit(const uint8_t* pixels, int32_t pitch, int32_t, int32_t x, int32_t y,
                int32_t width, int32_t height) {
    return blit("window_blit", pixels, pitch, x, y, width, height, false);
}

int window_blit_transparent(const uint8_t* pixels, int32_t pitch, int32_t, int32_t x, int32_t y,
                            int32_t width, int32_t height) {
    return blit("window_blit_transparent", pixels, pitch, x, y, width, height, true);
}

int window_fill_rect_rgb(int32_t x, int32_t y, int32_t width, int32_t height, double red,
                         double green, double blue) {
    int id = window_current_id();
    if (id < 0) return 0;
    // Packs the three levels as 5-5-5 bits, red highest; for example, red 1.0 alone gives 31 << 10
    // = 0x7C00. color_match turns the packed value into the palette index used for the fill.
    uint8_t index = color_match(uint32_t(component(red) << 10 | component(green) << 5 | component(blue)));
    wm_fill(id, x, y, width, height, index);
    return 1;
}
