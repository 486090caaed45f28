// Managed buttons: the records of each managed window's named buttons, their pictures and
// labels, and the dispatcher that turns the window library's button callbacks into calls of
// the screens' procedures. Screens create them; window_delete frees them with the window.
#include "ui/window_button.h"

#include <cstring>

#include "db/debug.h"
#include "db/font.h"
#include "ui/window_internal.h"
#include "wm/button.h"
#include "wm/draw.h"
#include "wm/wm.h"

namespace {

managed_button* find_in(managed_window* window, const char* name) {
    if (!window || window->id < 0 || !name) return nullptr;
    for (int32_t i = 0; i < window->button_count; i++)
        if (window_name_matches(window->buttons[i].name, name)) return &window->buttons[i];
    return nullptr;
}

managed_button* find_current(const char* name) { return find_in(window_current_record(), name); }

void free_pictures(managed_button* button) {
    window_free(button->up, __LINE__);
    window_free(button->down, __LINE__);
    window_free(button->hover, __LINE__);
    button->up = button->down = button->hover = nullptr;
}

// The window library's callbacks pass the codes the button was created with (all -1), so each
// event has an entry point of its own.
void on_pressed(int32_t id, int32_t) { button_event(id, BUTTON_PRESSED); }
void on_released(int32_t id, int32_t) { button_event(id, BUTTON_RELEASED); }
void on_entered(int32_t id, int32_t) { button_event(id, BUTTON_ENTERED); }
void on_left(int32_t id, int32_t) { button_event(id, BUTTON_LEFT); }

// The look of a button whose pictures are not the caller's: a face in the window scheme's
// first colour, raised when up and sunken when down.
void draw_default_face(uint8_t* picture, int32_t width, int32_t height, bool raised) {
    uint8_t face = uint8_t(wm_convert_colour(WM_SCHEME_1));
    uint8_t light = uint8_t(wm_convert_colour(WM_SCHEME_1 + 1));
    uint8_t dark = uint8_t(wm_convert_colour(WM_SCHEME_1 + 2));
    fill_rect(picture, width, height, width, face);
    if (width < 2 || height < 2) return;
    draw_shaded_rect(picture, width, 0, 0, width - 1, height - 1, raised ? light : dark, raised ? dark : light);
    if (width < 4 || height < 4) return;
    draw_shaded_rect(picture, width, 1, 1, width - 2, height - 2, raised ? light : dark, raised ? dark : light);
}

// Draws the label into one picture: the block under the label is copied out, the text drawn
// over it (so that anti-aliased text blends with the picture) and the result copied back with
// colour 0 transparent.
void label_picture(uint8_t* picture, int32_t width, int32_t height, const char* text, int32_t dx,
                   int32_t dy, uint32_t colour) {
    int32_t tw = font_text_width(text) + 1;
    int32_t th = font_line_height() + 1;
    int32_t x = dx + (width - tw) / 2;
    int32_t y = dy + (height - th) / 2;
    int32_t w = tw, h = th;
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    if (x + w >= width) w = width - x;
    if (y + h >= height) h = height - y;
    if (w <= 0 || h <= 0) return;
    // The font may draw a full line (and its shadow) below the start whatever the block's
    // height, so the scratch buffer has room for that.
    int32_t rows = (h > th ? h : th) + 1;
    uint8_t* scratch = static_cast<uint8_t*>(window_calloc(size_t(rows) * size_t(w) + 1, 1, __LINE__));
    uint8_t* block = picture + size_t(y) * size_t(width) + size_t(x);
    if (picture) copy_rect(block, w, h, width, scratch, w);
    font_draw_text(scratch, text, w, w, colour);
    if (picture) copy_rect_transparent(scratch, w, h, w, block, width);
    window_free(scratch, __LINE__);
}

void show_pictures(const managed_button* button) {
    if (button->flags & BUTTON_OWN_PICTURES) btn_set_mask(button->id, button->up);
    btn_set_images(button->id, button->up, button->down, button->hover, 1);
}

} // namespace

void window_buttons_release(managed_window* window) {
    for (int32_t i = 0; i < window->button_count; i++) free_pictures(&window->buttons[i]);
    window_free(window->buttons, __LINE__);
    window->buttons = nullptr;
    window->button_count = 0;
}

int button_create(const char* name, int32_t x, int32_t y, int32_t width, int32_t height,
                  int32_t flags) {
    managed_window* window = window_current_record();
    if (!window || window->id < 0 || !name) return 0;
    if (width <= 0 || height <= 0) {
        debug_printf("button_create: '%s' has no area (%dx%d)\n", name, width, height);
        return 0;
    }
    managed_button* button = find_in(window, name);
    if (button) {
        btn_destroy(button->id);
        free_pictures(button);
    } else {
        size_t count = size_t(window->button_count) + 1;
        window->buttons =
            static_cast<managed_button*>(window_realloc(window->buttons, sizeof(managed_button) * count, __LINE__));
        button = &window->buttons[window->button_count++];
        *button = managed_button{};
    }
    button->x = x;
    button->y = y;
    button->width = width;
    button->height = height;
    button->flags = flags;
    window_copy_name(button->name, name);
    button->proc = nullptr;
    button->value = 0;
    size_t size = size_t(width) * size_t(height);
    button->up = static_cast<uint8_t*>(window_calloc(size, 1, __LINE__));
    button->down = static_cast<uint8_t*>(window_calloc(size, 1, __LINE__));
    if (!(flags & BUTTON_OWN_PICTURES)) {
        draw_default_face(button->up, width, height, true);
        draw_default_face(button->down, width, height, false);
    }
    button->id = btn_create(window->id, x, y, width, height, -1, -1, -1, -1, button->up, button->down,
                            nullptr, flags);
    if (button->id < 0) {
        // The window library refuses rectangles that leave the window: the record goes again.
        debug_printf("button_create: '%s' at %d,%d %dx%d refused\n", name, x, y, width, height);
        free_pictures(button);
        int32_t index = int32_t(button - window->buttons);
        memmove(button, button + 1, sizeof(managed_button) * size_t(window->button_count - index - 1));
        window->button_count--;
        return 0;
    }
    btn_set_callbacks(button->id, on_entered, on_left, on_pressed, on_released);
    if (flags & BUTTON_OWN_PICTURES) btn_set_mask(button->id, button->up);
    return 1;
}

int button_set_pictures(const char* name, const uint8_t* down, const uint8_t* up,
                        const uint8_t* hover, int32_t source_width, int32_t source_height,
                        int32_t pitch) {
    managed_button* button = find_current(name);
    if (!button) return 0;
    size_t size = size_t(button->width) * size_t(button->height);
    if (hover && !button->hover) button->hover = static_cast<uint8_t*>(window_alloc(size, __LINE__));
    const uint8_t* sources[3] = {down, up, hover};
    uint8_t* pictures[3] = {button->down, button->up, button->hover};
    for (int i = 0; i < 3; i++) {
        if (!sources[i]) continue;
        memset(pictures[i], 0, size);
        scale_image_pitch(pictures[i], button->width, button->width, button->height, sources[i], pitch,
                          source_width, source_height);
    }
    show_pictures(button);
    return 1;
}

int button_set_proc(const char* name, button_proc proc, int32_t value) {
    managed_button* button = find_current(name);
    if (!button) return 0;
    button->proc = proc;
    button->value = value;
    return 1;
}

int button_set_label(const char* name, const char* text) {
    return button_set_label_at(name, text, 2, 2, 0, 0);
}

int button_set_label_at(const char* name, const char* text, int32_t down_dx, int32_t down_dy,
                        int32_t up_dx, int32_t up_dy) {
    managed_button* button = find_current(name);
    if (!button) return 0;
    if (text) {
        uint32_t colour = uint32_t(text_color()) | uint32_t(text_flags_get());
        label_picture(button->up, button->width, button->height, text, up_dx, up_dy, colour);
        label_picture(button->down, button->width, button->height, text, down_dx, down_dy, colour);
    }
    show_pictures(button);
    return 1;
}

int button_find(const char* name) {
    const managed_button* button = find_current(name);
    return button ? button->id : -1;
}

const managed_button* button_record(const char* name) { return find_current(name); }

void button_event(int32_t id, int32_t event) {
    int window_id = btn_window(id);
    if (window_id < 0) return;
    managed_window* window = window_slot_record(window_slot_of_id(window_id));
    if (!window) return;
    for (int32_t i = 0; i < window->button_count; i++) {
        const managed_button& button = window->buttons[i];
        if (button.id != id) continue;
        if (button.proc) button.proc(button.value, event);
        return;
    }
}
