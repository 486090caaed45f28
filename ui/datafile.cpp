// Pictures by file name: the extension decides the reader (only PCX exists), the shared
// picture palette, and the remapping of pixel values onto the current colour model. Called by
// the managed windows, the status bar and the installer's screens.
#include "ui/datafile.h"

#include <cstdio>
#include <cstring>

#include "db/color.h"
#include "db/debug.h"
#include "ui/pcx.h"

namespace {

uint8_t shared_palette[COLOR_PALETTE_BYTES];

char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// The text after the last "." is "pcx" in any letter case.
bool is_pcx_name(const char* name) {
    const char* dot = strrchr(name, '.');
    if (!dot) return false;
    const char* want = "pcx";
    for (const char* p = dot + 1;; p++, want++) {
        if (lower(*p) != *want) return false;
        if (!*p) return true;
    }
}

} // namespace

uint8_t* load_picture_checked(const char* name, int32_t* width, int32_t* height, char* fault,
                              size_t fault_size) {
    if (width) *width = 0;
    if (height) *height = 0;
    if (fault_size) fault[0] = 0;
    if (!name || !is_pcx_name(name)) {
        snprintf(fault, fault_size, "is not a PCX picture (its name does not end in .pcx)");
        return nullptr;
    }
    return pcx_load_checked(name, width, height, shared_palette, fault, fault_size);
}

uint8_t* load_picture(const char* name, int32_t* width, int32_t* height) {
    char fault[PCX_FAULT_SIZE];
    uint8_t* pixels = load_picture_checked(name, width, height, fault, sizeof fault);
    if (!pixels) debug_printf("load_picture: %s %s\n", name ? name : "(no name)", fault);
    return pixels;
}

uint8_t* load_picture_remapped(const char* name, int32_t* width, int32_t* height) {
    int32_t w = 0, h = 0;
    uint8_t* pixels = load_picture(name, &w, &h);
    if (pixels) remap_picture(pixels, shared_palette, w, h);
    if (width) *width = w;
    if (height) *height = h;
    return pixels;
}

uint8_t* picture_palette() { return shared_palette; }

void remap_picture(uint8_t* pixels, const uint8_t* palette, int32_t width, int32_t height) {
    if (!pixels || !palette || width <= 0 || height <= 0) return;
    const uint8_t* inverse = color_inverse_table();
    uint8_t translation[256];
    translation[0] = 0;
    for (int i = 1; i < 256; i++) {
        const uint8_t* rgb = palette + i * 3;
        translation[i] = inverse[(rgb[0] >> 3) << 10 | (rgb[1] >> 3) << 5 | rgb[2] >> 3];
    }
    size_t count = size_t(width) * size_t(height);
    for (size_t i = 0; i < count; i++) pixels[i] = translation[pixels[i]];
}
