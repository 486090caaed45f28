// Windows and their stacking: creation, destruction, showing, hiding, moving and dragging,
// the search for the window under a point, and the background colour of window 0.
#include <cstring>

#include "db/memory.h"
#include "wm/draw.h"
#include "wm/wm_internal.h"

namespace {

// The pattern phase: a value of 0 to 32767 with bit 0 clear.
int32_t next_phase() {
    // A linear congruential step on the shared state. The mask keeps bits 17 to 30 of the state
    // and clears bit 0, so the phase is even and at most 32766.
    g_wm.random = g_wm.random * 1103515245u + 12345u;
    return int32_t((g_wm.random >> 16) & 0x7FFE);
}

// Puts the window of stacking index `from` at index `to`, shifting the windows between.
void restack(int from, int to) {
    Window* window = g_wm.stack[from];
    // For example, from 2 to 5 moves the windows at 3, 4 and 5 down to 2, 3 and 4, and puts the
    // window at 5. Only indices 2 to 5 change, so only their id_map entries are rewritten.
    if (from < to)
        for (int i = from; i < to; i++) g_wm.stack[i] = g_wm.stack[i + 1];
    else
        for (int i = from; i > to; i--) g_wm.stack[i] = g_wm.stack[i - 1];
    g_wm.stack[to] = window;
    int low = from < to ? from : to;
    int high = from < to ? to : from;
    for (int i = low; i <= high; i++) g_wm.id_map[g_wm.stack[i]->id] = i;
}

// Redraws what `old` showed and `now` no longer covers.
void refresh_uncovered(const Rect* old, const Rect* now) {
    // Windows that do not overlap leave the whole old rectangle uncovered.
    if (!rect_overlaps(old, now)) {
        wm_refresh_all(old, nullptr);
        return;
    }
    RectNode* pieces = rect_subtract(old, now);
    // A null list counts as "old lies wholly inside now" only when the intersection succeeds and
    // equals old. In every other case the whole old rectangle is redrawn.
    if (!pieces) {
        Rect inside;
        if (rect_intersect(old, now, &inside) != 0 || memcmp(&inside, old, sizeof inside) != 0)
            wm_refresh_all(old, nullptr);
        return;
    }
    for (RectNode* piece = pieces; piece; piece = piece->next) wm_refresh_all(&piece->rect, nullptr);
    rect_list_free(pieces);
}

} // namespace

int wm_create(int32_t x, int32_t y, int32_t width, int32_t height, int32_t colour, int32_t flags) {
    if (!g_wm.initialised || g_wm.count >= WM_MAX_WINDOWS) return -1;
    if (width < 1 || height < 1 || width > video_screen_width() || height > video_screen_height()) return -1;
    Window* window = static_cast<Window*>(heap_alloc(sizeof(Window)));
    uint8_t* buffer = static_cast<uint8_t*>(heap_alloc(size_t(width) * size_t(height)));
    if (!window || !buffer) {
        heap_free(window);
        heap_free(buffer);
        return -1;
    }
    // Id 0 belongs to window 0. Since count is below WM_MAX_WINDOWS, the search reaches a free id.
    int id = 1;
    while (g_wm.id_map[id] >= 0) id++;
    *window = Window{};
    window->id = id;
    if (flags & WF_USE_DEFAULTS) flags |= g_wm.default_flags;
    window->flags = flags;
    window->width = width;
    window->height = height;
    window->pattern_x = next_phase();
    window->pattern_y = next_phase();
    // Without a pattern, a background-coloured window uses scheme colour 1, as wm_fill does.
    if (colour == WM_COLOUR_BACKGROUND && !g_wm.pattern) colour = WM_SCHEME_1;
    window->colour = wm_convert_colour(colour);
    window->buffer = buffer;
    window->blit = copy_rect_transparent;
    window->rect = {0, 0, width - 1, height - 1};
    int depth = g_wm.count++;
    g_wm.stack[depth] = window;
    g_wm.id_map[id] = depth;
    wm_fill(id, 0, 0, width, height, window->colour);
    // Marking the window hidden lets wm_move only place it, with no drawing. The caller's flags
    // come back afterwards, so the window is first drawn by wm_show or wm_draw.
    window->flags |= WF_HIDDEN;
    wm_move(id, x, y);
    window->flags = flags;
    // A new window starts on top. One without WF_ON_TOP goes just below the run of WF_ON_TOP
    // windows. With count 4 and only stack[3] on top, below ends at 2 and the window moves from
    // index 4 to index 3.
    if (!(flags & WF_ON_TOP)) {
        int below = depth - 1;
        while (below > 0 && (g_wm.stack[below]->flags & WF_ON_TOP)) below--;
        restack(depth, below + 1);
    }
    return id;
}

int wm_destroy(int id) {
    Window* window = wm_lookup(id);
    if (!window || id == 0) return -1;
    // The record is freed next, so its rectangle, visibility and depth are read first.
    Rect area = window->rect;
    bool was_visible = !(window->flags & WF_HIDDEN);
    int depth = wm_depth(window);
    wm_free_window(window);
    g_wm.id_map[id] = -1;
    // Windows above the freed slot shift down one, and each id is mapped to its new index.
    for (int i = depth; i < g_wm.count - 1; i++) {
        g_wm.stack[i] = g_wm.stack[i + 1];
        g_wm.id_map[g_wm.stack[i]->id] = i;
    }
    g_wm.count--;
    g_wm.stack[g_wm.count] = nullptr;
    if (was_visible) wm_refresh_all(&area, nullptr);
    return 0;
}

int wm_show(int id) {
    Window* window = wm_lookup(id);
    if (!window) return -1;
    int depth = wm_depth(window);
    int top = g_wm.count - 1;
    bool was_hidden = (window->flags & WF_HIDDEN) != 0;
    window->flags &= ~WF_HIDDEN;
    // The top window is drawn when it comes out of hiding, or when it was never drawn (a
    // window just created is brought up this way as well as with wm_draw). A visible top
    // window stays as the screen shows it: a click raises it, and must not flush changes
    // its owner has not drawn yet.
    if (depth == top) {
        if (was_hidden || !window->drawn) wm_draw(id);
        return 0;
    }
    // The window keeps its place in the stack.
    if (window->flags & WF_KEEP_DEPTH) return 0;
    int target = top;
    // A WF_ON_TOP window goes to the very top. Others stop below the WF_ON_TOP run, never below
    // their own depth.
    if (!(window->flags & WF_ON_TOP))
        while (target > depth && (g_wm.stack[target]->flags & WF_ON_TOP)) target--;
    restack(depth, target);
    wm_draw(id);
    return 0;
}

int wm_hide(int id) {
    Window* window = wm_lookup(id);
    if (!window || id == 0) return -1;
    if (window->flags & WF_HIDDEN) return 0;
    window->flags |= WF_HIDDEN;
    // Redraws what lay beneath the window. Window 0 can never be hidden.
    wm_refresh_all(&window->rect, nullptr);
    return 0;
}

int wm_move(int id, int32_t x, int32_t y) {
    Window* window = wm_lookup(id);
    if (!window) return -1;
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    // Adding 2 before the later mask rounds to the nearest multiple of 4. For example, 5 becomes 4
    // and 6 becomes 8. The mask only lowers x, so the clamped position stays on screen.
    if (window->flags & WF_ALIGN4) x += 2;
    Rect screen = video_screen_rect();
    if (x + window->width - 1 > screen.right) x = screen.right - window->width + 1;
    if (y + window->height - 1 > screen.bottom) y = screen.bottom - window->height + 1;
    if (window->flags & WF_ALIGN4) x &= ~3;
    Rect old = window->rect;
    window->rect = {x, y, x + window->width - 1, y + window->height - 1};
    if (!(window->flags & WF_HIDDEN)) {
        // The window is drawn at its new place first. Only then are the parts of the old place it
        // no longer covers redrawn.
        wm_draw(id);
        refresh_uncovered(&old, &window->rect);
    }
    return 0;
}

int wm_drag(int id) {
    Window* window = wm_lookup(id);
    if (!window || id == 0) return -1;
    wm_show(id);
    const wm_hooks& hooks = g_wm.hooks;
    // Without these hooks the window is only raised.
    if (!hooks.pointer_buttons || !hooks.pointer_position || !hooks.input_poll) return 0;
    hooks.input_poll();
    Rect screen = video_screen_rect();
    int32_t dx = 0, dy = 0;
    // Bits 0x30 end the drag when the left or right button is released.
    while (!(hooks.pointer_buttons() & 0x30)) {
        if (dx || dy) {
            Rect old = window->rect;
            window->rect = {old.left + dx, old.top + dy, old.right + dx, old.bottom + dy};
            wm_draw(id);
            refresh_uncovered(&old, &window->rect);
        }
        int32_t x0, y0, x1, y1;
        // The step is how far the pointer moved during one input pass. It is cut so the rectangle
        // stays on screen, then applied on the next loop.
        hooks.pointer_position(&x0, &y0);
        hooks.input_poll();
        hooks.pointer_position(&x1, &y1);
        dx = x1 - x0;
        dy = y1 - y0;
        if (window->rect.left + dx < 0) dx = -window->rect.left;
        if (window->rect.right + dx > screen.right) dx = screen.right - window->rect.right;
        if (window->rect.top + dy < 0) dy = -window->rect.top;
        if (window->rect.bottom + dy > screen.bottom) dy = screen.bottom - window->rect.bottom;
    }
    // Dragging sets the rectangle directly. A window needing 4-pixel alignment is therefore moved
    // once more through wm_move to round its left edge.
    if ((window->flags & WF_ALIGN4) && (window->rect.left & 3)) wm_move(id, window->rect.left, window->rect.top);
    return 0;
}

int wm_window_at(int32_t x, int32_t y) {
    if (!g_wm.initialised) return -1;
    // The search runs from the top down and returns the first rectangle holding the point. Window
    // 0 is the answer when none does.
    for (int depth = g_wm.count - 1; depth >= 1; depth--) {
        const Rect& r = g_wm.stack[depth]->rect;
        if (x >= r.left && x <= r.right && y >= r.top && y <= r.bottom) return g_wm.stack[depth]->id;
    }
    return 0;
}

int wm_set_blitter(int id, wm_blit_fn blit) {
    Window* window = wm_lookup(id);
    if (!window || !(window->flags & WF_TRANSPARENT)) return -1;
    // Null restores the standard transparent copy. Only WF_TRANSPARENT windows accept a blitter.
    window->blit = blit ? blit : copy_rect_transparent;
    return 0;
}

void wm_set_background(int32_t index) {
    if (!g_wm.initialised) return;
    // Only the low 8 bits are kept. The row is refilled before window 0 is redrawn with it.
    g_wm.background = index & 0xFF;
    wm_fill_background_row();
    wm_draw(0);
}
