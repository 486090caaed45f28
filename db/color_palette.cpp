// The hardware palette: the 6-bit values last set, the gamma map they pass through on the way
// to the palette output (the video layer), and fades from one palette to another.
#include <cmath>

#include "db/color.h"
#include "db/color_internal.h"

using color_internal::component;

namespace {

// Holds the values last set, clamped to 6 bits; gamma is applied only on the way out.
uint8_t system_palette[COLOR_PALETTE_BYTES];
double gamma_value = 1.0;
// Indexed by a 6-bit component. It starts as the identity, the same map reset_gamma restores.
uint8_t gamma_map[64] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                         16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31,
                         32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47,
                         48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63};

color_palette_output_fn output_hook;
color_fade_step_fn fade_step_hook;

// Maps the range through gamma into a local buffer and passes it to the output hook with first and
// count. Nothing is sent without a hook.
void send_palette(int32_t first, int32_t count) {
    if (!output_hook || count <= 0) return;
    uint8_t mapped[COLOR_PALETTE_BYTES];
    for (int32_t i = 0; i < count * 3; i++) mapped[i] = gamma_map[system_palette[first * 3 + i]];
    output_hook(mapped, first, count);
}

} // namespace

void color_internal::reset_gamma() {
    gamma_value = 1.0;
    for (int32_t i = 0; i < 64; i++) gamma_map[i] = uint8_t(i);
}

void palette_set(const uint8_t* palette) { palette_set_range(palette, 0, 255); }

// Clamps the range. Example: -5 to 300 becomes 0 to 255, and a first index past the last changes
// nothing.
void palette_set_range(const uint8_t* palette, int32_t first, int32_t last) {
    if (first < 0) first = 0;
    if (last > 255) last = 255;
    if (first > last) return;
    // The source palette is indexed from its start, not from first.
    for (int32_t i = first * 3; i < (last + 1) * 3; i++) system_palette[i] = component(palette[i]);
    send_palette(first, last - first + 1);
}

void palette_set_entry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
    system_palette[index * 3] = component(red);
    system_palette[index * 3 + 1] = component(green);
    system_palette[index * 3 + 2] = component(blue);
    send_palette(index, 1);
}

void palette_get_entry(uint8_t index, uint8_t* red, uint8_t* green, uint8_t* blue) {
    *red = system_palette[index * 3];
    *green = system_palette[index * 3 + 1];
    *blue = system_palette[index * 3 + 2];
}

void palette_black() {
    uint8_t black[COLOR_PALETTE_BYTES] = {};
    palette_set(black);
}

// Step s lies s/steps of the way from `from` towards `to`, so step 0 is `from` itself; `to` is set
// last. Example: 4 steps from 40 to 0 give 40, 30, 20, 10, then 0. With steps ≤ 0, only `to` is
// set.
void palette_fade(const uint8_t* from, const uint8_t* to, int32_t steps) {
    uint8_t step_palette[COLOR_PALETTE_BYTES];
    for (int32_t s = 0; s < steps; s++) {
        for (int32_t j = 0; j < COLOR_PALETTE_BYTES; j++)
            step_palette[j] = uint8_t(from[j] - (from[j] - to[j]) * s / steps);
        palette_set(step_palette);
        if (fade_step_hook) fade_step_hook(s);
    }
    palette_set(to);
}

const uint8_t* palette_system() { return system_palette; }

// Rejects zero, negative and NaN values. The exponent is 1/gamma, so gamma 2 maps 16 to
// lround(63·√(16/63)) = 32.
void gamma_set(double gamma) {
    if (!(gamma > 0)) return;
    gamma_value = gamma;
    for (int32_t i = 0; i < 64; i++) {
        long v = lround(COLOR_MAX_COMPONENT * pow(i / double(COLOR_MAX_COMPONENT), 1.0 / gamma));
        gamma_map[i] = uint8_t(v < 0 ? 0 : v > COLOR_MAX_COMPONENT ? COLOR_MAX_COMPONENT : v);
    }
    // The whole palette is resent through the new map.
    send_palette(0, 256);
}

double gamma_get() { return gamma_value; }

void color_set_palette_output(color_palette_output_fn output) { output_hook = output; }
void color_set_fade_step_hook(color_fade_step_fn step) { fade_step_hook = step; }
