// Composition: bringing windows, or parts of them, onto the screen or into a buffer. Each
// update is cut into rectangle lists by the windows above and by the pointer, so that only
// visible pieces are copied and each screen pixel once. In buffered mode, transparent windows
// are composed bottom to top in the back buffer and the result is copied to the screen once.
#include <cstddef>

#include "wm/draw.h"
#include "wm/wm_internal.h"

namespace {

// A buffer standing for a screen rectangle: pixel (x, y) of the screen is at
// pixels + (y - area.top) * pitch + (x - area.left).
struct target {
    uint8_t* pixels;
    int32_t pitch;
    Rect area;
};

int32_t width_of(const Rect& r) { return r.right - r.left + 1; }
int32_t height_of(const Rect& r) { return r.bottom - r.top + 1; }

bool buffered_composition() { return g_wm.buffered && g_wm.back_buffer; }

// Removes from the list what the visible windows above `depth` cover. With
// `transparency`, transparent windows hide nothing: what lies below shows through them.
void clip_above(RectNode** list, int depth, bool transparency) {
    for (int i = depth + 1; i < g_wm.count && *list; i++) {
        const Window* above = g_wm.stack[i];
        if (above->flags & WF_HIDDEN) continue;
        if (transparency && (above->flags & WF_TRANSPARENT)) continue;
        if (rect_list_subtract(list, &above->rect) != 0) return;
    }
}

// True when a visible transparent window above `depth` overlaps the rectangle.
bool transparent_above(int depth, const Rect* area) {
    for (int i = depth + 1; i < g_wm.count; i++) {
        const Window* above = g_wm.stack[i];
        if ((above->flags & WF_HIDDEN) || !(above->flags & WF_TRANSPARENT)) continue;
        if (rect_overlaps(&above->rect, area)) return true;
    }
    return false;
}

// Lets the buttons paint themselves into the window's buffer over a screen piece.
void paint_buttons(Window* window, const Rect& piece) {
    if (window->id == 0 || !g_wm.hooks.buttons_paint) return;
    Rect local = {piece.left - window->rect.left, piece.top - window->rect.top,
                  piece.right - window->rect.left, piece.bottom - window->rect.top};
    g_wm.hooks.buttons_paint(window, &local);
}

// Copies a screen piece of the window straight to the screen.
void piece_to_screen(Window* window, const Rect& piece) {
    int32_t width = width_of(piece);
    int32_t height = height_of(piece);
    if (window->id == 0) {
        // One background row, repeated with a pitch of 0.
        video_blit(g_wm.background_row, 0, height, 0, 0, width, height, piece.left, piece.top);
        return;
    }
    paint_buttons(window, piece);
    video_blit(window->buffer, window->width, window->height, piece.left - window->rect.left,
               piece.top - window->rect.top, width, height, piece.left, piece.top);
}

// Copies a screen piece of the window into a buffer; with `transparency` a transparent
// window goes through its blit routine.
void piece_to_buffer(Window* window, const Rect& piece, const target& to, bool transparency) {
    int32_t width = width_of(piece);
    int32_t height = height_of(piece);
    uint8_t* destination = to.pixels + ptrdiff_t(piece.top - to.area.top) * to.pitch + (piece.left - to.area.left);
    if (window->id == 0) {
        fill_rect(destination, width, height, to.pitch, uint8_t(g_wm.background));
        return;
    }
    paint_buttons(window, piece);
    const uint8_t* source = window->buffer + ptrdiff_t(piece.top - window->rect.top) * window->width +
                            (piece.left - window->rect.left);
    if (transparency && (window->flags & WF_TRANSPARENT))
        window->blit(source, width, height, window->width, destination, to.pitch);
    else
        copy_rect(source, width, height, window->width, destination, to.pitch);
}

// Draws the window's part inside `area` into a buffer, leaving out what windows above cover.
void window_to_buffer(Window* window, const Rect* area, const target& to) {
    Rect visible;
    if ((window->flags & WF_HIDDEN) || rect_intersect(&window->rect, area, &visible) != 0) return;
    RectNode* list = rect_alloc();
    if (!list) return;
    list->rect = visible;
    bool transparency = buffered_composition();
    clip_above(&list, wm_depth(window), transparency);
    for (RectNode* node = list; node; node = node->next) piece_to_buffer(window, node->rect, to, transparency);
    rect_list_free(list);
}

void redraw_pointer_over(const Rect* area) {
    Rect pointer;
    if (wm_pointer_rect(&pointer) && rect_overlaps(&pointer, area) && g_wm.hooks.pointer_draw)
        g_wm.hooks.pointer_draw();
}

// Draws the visible pieces of an opaque window inside `visible` (screen coordinates, inside
// the window and the screen) straight to the screen, around the pointer.
void window_to_screen(Window* window, const Rect* visible) {
    RectNode* list = rect_alloc();
    if (!list) return;
    list->rect = *visible;
    clip_above(&list, wm_depth(window), false);
    Rect pointer;
    if (list && wm_pointer_rect(&pointer)) rect_list_subtract(&list, &pointer);
    for (RectNode* node = list; node; node = node->next) piece_to_screen(window, node->rect);
    rect_list_free(list);
    if (!g_wm.in_refresh) redraw_pointer_over(visible);
}

// Composes `area` (inside the screen) in the back buffer and copies it to the screen once,
// around the pointer.
void compose_through_back_buffer(const Rect* area) {
    Rect screen = video_screen_rect();
    target back = {g_wm.back_buffer, width_of(screen), screen};
    for (int depth = 0; depth < g_wm.count; depth++) window_to_buffer(g_wm.stack[depth], area, back);
    RectNode* list = rect_alloc();
    if (!list) return;
    list->rect = *area;
    Rect pointer;
    if (wm_pointer_rect(&pointer)) rect_list_subtract(&list, &pointer);
    for (RectNode* node = list; node; node = node->next)
        video_blit(g_wm.back_buffer, back.pitch, height_of(screen), node->rect.left, node->rect.top,
                   width_of(node->rect), height_of(node->rect), node->rect.left, node->rect.top);
    rect_list_free(list);
}

bool clip_to_screen(const Rect* area, Rect* out) {
    Rect screen = video_screen_rect();
    return rect_intersect(area, &screen, out) == 0;
}

} // namespace

void wm_draw_window_rect(Window* window, const Rect* area, uint8_t* destination) {
    if (!g_wm.initialised || !window || !area || (window->flags & WF_HIDDEN)) return;
    if (destination) {
        window_to_buffer(window, area, target{destination, width_of(*area), *area});
        return;
    }
    Rect on_screen, visible;
    if (!clip_to_screen(area, &on_screen) || rect_intersect(&window->rect, &on_screen, &visible) != 0) return;
    if (buffered_composition() && !g_wm.in_refresh &&
        ((window->flags & WF_TRANSPARENT) || transparent_above(wm_depth(window), &visible))) {
        // What shows through a transparent window must be composed first.
        wm_refresh_all(&visible, nullptr);
        return;
    }
    window_to_screen(window, &visible);
}

void wm_refresh_all(const Rect* area, uint8_t* destination) {
    if (!g_wm.initialised || !area) return;
    if (destination) {
        target to = {destination, width_of(*area), *area};
        bool was_refreshing = g_wm.in_refresh;
        g_wm.in_refresh = true;
        for (int depth = 0; depth < g_wm.count; depth++) window_to_buffer(g_wm.stack[depth], area, to);
        g_wm.in_refresh = was_refreshing;
        return;
    }
    Rect on_screen;
    if (!clip_to_screen(area, &on_screen)) return;
    g_wm.in_refresh = true;
    if (buffered_composition()) {
        compose_through_back_buffer(&on_screen);
    } else {
        for (int depth = 0; depth < g_wm.count; depth++) {
            Window* window = g_wm.stack[depth];
            Rect visible;
            if (!(window->flags & WF_HIDDEN) && rect_intersect(&window->rect, &on_screen, &visible) == 0)
                window_to_screen(window, &visible);
        }
    }
    g_wm.in_refresh = false;
    redraw_pointer_over(&on_screen);
}

void wm_refresh_screen(const Rect* area) { wm_refresh_all(area, nullptr); }

int wm_draw(int id) {
    Window* window = wm_lookup(id);
    if (!window) return -1;
    wm_draw_window_rect(window, &window->rect, nullptr);
    window->drawn = true;
    return 0;
}

int wm_draw_rect(int id, const Rect* area) {
    Window* window = wm_lookup(id);
    if (!window || !area) return -1;
    Rect shifted = {area->left + window->rect.left, area->top + window->rect.top,
                    area->right + window->rect.left, area->bottom + window->rect.top};
    wm_draw_window_rect(window, &shifted, nullptr);
    return 0;
}
