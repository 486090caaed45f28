// Backgrounds from PCX pictures: the colour model is rebuilt from the picture's palette
// (keeping the indices a mask protects), the picture is remapped to it and shown in the
// current managed window. The installer's screens call it for their background pictures.
#include <cstring>

#include "db/color.h"
#include "ui/pcx.h"
#include "ui/datafile.h"
#include "ui/window_internal.h"
#include "wm/wm.h"

int window_show_background(const char* name, const uint8_t* keep_mask) {
    int id = window_current_id();
    if (id < 0 || !name) return 0;
    // Shown first over a palette that holds only the kept colours, so the picture does not
    // flash in the previous picture's colours.
    uint8_t kept[COLOR_PALETTE_BYTES] = {};
    if (keep_mask) {
        const uint8_t* model = model_palette();
        for (int i = 0; i < 256; i++)
            if (keep_mask[i]) memcpy(kept + 3 * i, model + 3 * i, 3);
    }
    uint8_t palette[COLOR_PALETTE_BYTES] = {};
    int32_t width = 0, height = 0;
    uint8_t* picture = pcx_load(name, &width, &height, palette);
    if (!picture) return 0;
    colortable_from_palette(palette, keep_mask);
    remap_picture(picture, palette, width, height);
    palette_set(kept);
    window_show_image(picture, width, height, width);
    wm_draw(id);
    palette_set(model_palette());
    window_free(picture, __LINE__);
    return 1;
}
