// List boxes: drawing the visible items, moving the selection by line, by click and by
// type-ahead, arrow-key repeat and the settle pause after it. The install panel creates one
// per list and polls it from its loop; the list draws into the current managed window.
#include "ui/scroll.h"

#include <cstring>

#include "app/tracked_alloc.h"
#include "db/debug.h"
#include "db/font.h"
#include "platform/ascii.h"
#include "platform/input_codes.h"
#include "ui/font_scope.h"
#include "ui/window.h"
#include "wm/input.h"
#include "wm/mouse.h"
#include "wm/wm.h"

namespace {

const char SOURCE[] = "scroll";

constexpr int MOUSE_LEFT_DOWN = MOUSE_LEFT_PRESSED | MOUSE_LEFT_HELD;

const char* item_text(const ListBox* list, int32_t index) {
    const char* text = list->items ? list->items[index] : nullptr;
    return text ? text : "";
}

int32_t text_length(const char* text) { return int32_t(strnlen(text, TEXT_LINE_MAX)); }

void paint_background(const ListBox* list) {
    if (list->background) list->background(list->x, list->y, list->width, list->height);
    else if (list->saved) window_blit(list->saved, list->width, list->height, list->x, list->y, list->width, list->height);
    else window_fill_rect_rgb(list->x, list->y, list->width, list->height, 0, 0, 0);
}

void paint_finish(const ListBox* list) {
    if (list->finish) list->finish(list->x, list->y, list->width, list->height);
    else window_refresh_rect(list->x, list->y, list->x + list->width, list->y + list->height);
}

// Lines that one line-per-item list shows in its height (in the list's font).
int32_t rows_that_fit(const ListBox* list) {
    int32_t line = font_line_height();
    if (line <= 0 || list->height < line) return 0;
    // The first line takes `line` pixels and each further line `line` plus the gap. For example, a
    // height of 50, a line of 10 and a gap of 1 give (50 − 10) / 11 + 1 = 4 rows.
    return (list->height - line) / (line + list->line_gap) + 1;
}

// The number of items the list shows at a time: what the last draw showed, or before any
// draw what fits.
int32_t page_size(const ListBox* list) {
    // A draw leaves `visible` at 0 only when nothing fitted, so this always returns at least 1 and
    // scroll_into_view always has a page to work with.
    if (list->visible > 0) return list->visible;
    font_scope font(list->font);
    int32_t rows = rows_that_fit(list);
    return rows > 0 ? rows : 1;
}

// Callers set a selection of 0 or more first. A `top` of -1 from list_reset_items counts as 0. For
// example, a page of 4 with top 0 and selection 6 gives top 6 − 4 + 1 = 3, showing items 3 to 6.
void scroll_into_view(ListBox* list) {
    int32_t page = page_size(list);
    if (list->top < 0) list->top = 0;
    if (list->selection < list->top) list->top = list->selection;
    else if (list->selection >= list->top + page) list->top = list->selection - page + 1;
}

// Height of one paragraph item wrapped to the list's width.
int32_t paragraph_height(const ListBox* list, int32_t index) {
    // This is the step list_draw advances by after a paragraph item, so click maps a y to the same
    // item that was drawn there.
    return count_wrapped_lines(item_text(list, index), list->width, 0) * font_line_height() + list->line_gap;
}

// Sets the selection after a move of the user's, draws and tells the handler.
int moved_to(ListBox* list, int32_t index) {
    // The list is drawn before on_select runs, so the handler sees the new selection on screen.
    // The result of 1 is what the callers report as a change.
    list->selection = index;
    scroll_into_view(list);
    list_draw(list);
    if (list->on_select) list->on_select(index);
    return 1;
}

// This maps a y inside the box to a visible item. For line lists, with y 20, a line of 10 and a
// gap of 1, py 45 gives (45 − 20) / 11 = row 2 below top. Rows outside what the last draw showed
// are refused, so nothing is clicked before the first draw. Clicking the item that is already
// selected returns 0 without calling on_select.
int click(ListBox* list, int32_t py) {
    int32_t row = -1;
    int32_t top = list->top < 0 ? 0 : list->top;
    {
        font_scope font(list->font);
        if (list->flags & LIST_PARAGRAPHS) {
            int32_t sum = list->y;
            for (int32_t i = top; i < top + list->visible && i < list->count; i++) {
                sum += paragraph_height(list, i);
                if (py < sum) {
                    row = i;
                    break;
                }
            }
        } else {
            int32_t step = font_line_height() + list->line_gap;
            if (step > 0) row = (py - list->y) / step + top;
        }
    }
    if (row < top || row >= top + list->visible || row >= list->count) return 0;
    if (row == list->selection) return 0;
    list->selection = row;
    list_draw(list);
    if (list->on_select) list->on_select(row);
    return 1;
}

// The mouse is looked at no more than once per LIST_POLL_MS. `pressed` makes a held button count
// once: only a poll that finds the button newly down can click. key_step also ignores keys while
// it is set.
int mouse_step(ListBox* list) {
    uint32_t now = time_now();
    if (time_difference(now, list->poll_time) < LIST_POLL_MS) {
        // A press that came meanwhile is looked at once the poll interval is over.
        input_wake_at(list->poll_time + LIST_POLL_MS);
        return 0;
    }
    list->poll_time = now;
    if (!(mouse_buttons() & MOUSE_LEFT_DOWN)) {
        list->pressed = 0;
        return 0;
    }
    int changed = 0;
    if (!list->pressed) {
        int32_t px, py;
        mouse_position(&px, &py);
        px -= window_left();
        py -= window_top();
        // The position is turned into window coordinates before it is compared with the box.
        if (px >= list->x && px < list->x + list->width && py >= list->y && py < list->y + list->height)
            changed = click(list, py);
    }
    list->pressed = 1;
    return changed;
}

// An arrow key: the first press moves at once, a key that keeps coming moves again only once
// the repeat delay has passed.
int arrow_key(ListBox* list, int (*move)(ListBox*)) {
    // `repeat` stays set until key_step sees no key. `repeat_start` is set only on the first
    // press, so once LIST_SETTLE_MS has passed, every call moves again. Setting search_active with
    // search_hit 0 makes type_ahead ignore letters until the settle pause ends.
    uint32_t now = time_now();
    list->search_active = 1;
    list->key_time = now;
    list->search_hit = 0;
    if (!list->repeat) {
        list->repeat = 1;
        list->repeat_start = now;
        return move(list);
    }
    if (time_difference(now, list->repeat_start) >= LIST_SETTLE_MS) return move(list);
    return 0;
}

// Keys outside 0 to 255 never match; otherwise the comparison ignores case.
bool same_letter(char a, int key) { return key >= 0 && key < 256 && ascii_lower(a) == ascii_lower(char(key)); }

// The first key selects the first item that starts with it. Each later key looks at the next
// character position, from the selection onward, and moves only to an item that shares the typed
// prefix with the selection. For example, with "Apple", "Apricot" and "Banana", 'a' selects Apple,
// 'p' keeps it (on_select only) and 'r' moves to Apricot. A miss clears search_hit, so the keys
// that follow are ignored until the pause ends the search.
int type_ahead(ListBox* list, int key) {
    list->key_time = time_now();
    int32_t found = -1;
    if (!list->search_active) {
        list->search_active = 1;
        list->search_length = 0;
        for (int32_t i = 0; i < list->count && found < 0; i++)
            if (same_letter(item_text(list, i)[0], key)) found = i;
        if (found < 0) {
            list->search_hit = 0;
            return 0;
        }
        list->search_hit = 1;
    } else {
        if (!list->search_hit || list->selection < 0) return 0;
        int32_t at = ++list->search_length;
        for (int32_t i = list->selection; i < list->count && found < 0; i++) {
            const char* text = item_text(list, i);
            if (text_length(text) > at && same_letter(text[at], key)) found = i;
        }
        if (found < 0) {
            list->search_hit = 0;
            return 0;
        }
        if (found == list->selection) {
            if (list->on_select) list->on_select(found);
            return 0;
        }
        const char* chosen = item_text(list, found);
        const char* selected = item_text(list, list->selection);
        // This length check lets the prefix comparison read `at` characters of the selected item.
        if (text_length(selected) < at || !ascii_equal_nocase(chosen, size_t(at), selected, size_t(at))) {
            list->search_hit = 0;
            return 0;
        }
    }
    return moved_to(list, found);
}

} // namespace

// The list starts with no selection, a gap of 1 and the current font.
ListBox* list_create(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t flags) {
    ListBox* list = static_cast<ListBox*>(tracked_calloc(1, sizeof(ListBox), SOURCE, __LINE__));
    *list = ListBox{};
    list->x = x;
    list->y = y;
    list->width = width;
    list->height = height;
    list->flags = flags;
    list->selection = -1;
    list->line_gap = 1;
    list->font = font_current();
    if ((flags & LIST_SAVE_BACKGROUND) && width > 0 && height > 0) {
        list->saved = static_cast<uint8_t*>(tracked_calloc(size_t(width) * size_t(height), 1, SOURCE, __LINE__));
        // Only the part of the box inside the window can be saved; the rest stays 0.
        const uint8_t* buffer = window_buffer();
        int id = window_current_id();
        int32_t pitch = wm_width(id), rows = wm_height(id);
        for (int32_t row = 0; buffer && row < height; row++) {
            int32_t wy = y + row;
            if (wy < 0 || wy >= rows) continue;
            // The copy is clipped to the window. For example, with x −5, width 20 and pitch 640,
            // window columns 0 to 14 land in saved columns 5 to 19.
            int32_t from = x < 0 ? -x : 0;
            int32_t to = x + width > pitch ? pitch - x : width;
            if (to > from)
                memcpy(list->saved + size_t(row) * size_t(width) + size_t(from),
                       buffer + size_t(wy) * size_t(pitch) + size_t(x + from), size_t(to - from));
        }
    }
    return list;
}

// The second argument is unused. Unlike list_reset_items, this sets top to 0 and draws.
void list_set_items(ListBox* list, void*, const char* const* items, int32_t count, int32_t font,
                    int32_t colour, int32_t selected_colour) {
    list_reset_items(list, items, count, font, 1, colour, selected_colour);
    list->top = 0;
    list_draw(list);
}

// Only the pointer is kept, so the caller's array must outlive its use here. A null array or a
// negative count gives an empty list. `visible` 0 makes clicks wait for the next draw.
void list_reset_items(ListBox* list, const char* const* items, int32_t count, int32_t font,
                      int32_t line_gap, int32_t colour, int32_t selected_colour) {
    list->items = items;
    list->count = items && count > 0 ? count : 0;
    list->font = font;
    list->line_gap = line_gap < 0 ? 0 : line_gap;
    list->colour = colour;
    list->selected_colour = selected_colour;
    list->selection = -1;
    list->top = -1;
    list->visible = 0;
}

// A null argument keeps the handler already set, so handlers cannot be removed through this call.
void list_set_handlers(ListBox* list, list_selection_fn on_select, list_painter_fn background,
                       list_painter_fn finish) {
    if (on_select) list->on_select = on_select;
    if (background) list->background = background;
    if (finish) list->finish = finish;
}

void list_draw(ListBox* list) {
    font_scope font(list->font);
    paint_background(list);
    int id = window_current_id();
    int32_t line = font_line_height();
    int32_t top = list->top < 0 ? 0 : list->top;
    int32_t used = 0, i = top;
    // Items are drawn from `top` while a whole line still fits below. A paragraph item may be cut
    // to the height that is left. `visible` counts every item started.
    for (; i < list->count && line > 0 && list->height - used >= line; i++) {
        const char* text = item_text(list, i);
        int32_t colour = i == list->selection ? list->selected_colour : list->colour;
        int32_t y = list->y + used;
        if (list->flags & LIST_PARAGRAPHS) {
            int32_t lines = window_print_box(id, text, list->width, list->height - used, list->x, y, colour,
                                             ALIGN_CENTRE);
            used += lines * line + list->line_gap;
        } else {
            draw_text_line(id, text, text_length(text), list->width, y + line, list->x, y, colour, ALIGN_CENTRE);
            used += line + list->line_gap;
        }
    }
    list->visible = i - top;
    paint_finish(list);
}

// Indices out of range are refused. Unlike a user's move, this does not call on_select.
int list_select(ListBox* list, int32_t index) {
    if (index < 0 || index >= list->count) return 0;
    list->selection = index;
    scroll_into_view(list);
    list_draw(list);
    return 1;
}

int32_t list_selection(const ListBox* list) { return list->selection; }

// The new top is clamped to 0 to count − 1, or 0 for an empty list. A `top` of -1 differs from 0,
// so a request for 0 still draws.
void list_scroll_to(ListBox* list, int32_t top) {
    if (top >= list->count) top = list->count - 1;
    if (top < 0) top = 0;
    if (top == list->top) return;
    list->top = top;
    list_draw(list);
}

// With no selection, both line moves select item 0 and scroll to the top.
int list_line_up(ListBox* list) {
    if (list->count <= 0 || list->selection == 0) return 0;
    if (list->selection < 0) {
        list->top = 0;
        return moved_to(list, 0);
    }
    return moved_to(list, list->selection - 1);
}

int list_line_down(ListBox* list) {
    if (list->count <= 0 || list->selection >= list->count - 1) return 0;
    if (list->selection < 0) {
        list->top = 0;
        return moved_to(list, 0);
    }
    return moved_to(list, list->selection + 1);
}

// The mouse and the keys are both handled on every poll, and either one can report a change.
int list_poll(ListBox* list, int key, int keys_enabled) {
    int changed = mouse_step(list);
    if (keys_enabled && list_key(list, key, LIST_KEYS_DEFAULT)) changed = 1;
    return changed;
}

namespace {

int key_step(ListBox* list, int key, int options) {
    // A search ends after LIST_SETTLE_MS without keys, and the call that ends it does nothing with
    // its key.
    if (list->search_active && time_difference(time_now(), list->key_time) > LIST_SETTLE_MS) {
        list->search_active = 0;
        return 0;
    }
    // A negative key means no key this poll, which ends arrow repeat.
    if (key < 0) {
        list->repeat = 0;
        return 0;
    }
    if (list->pressed) return 0;
    if ((options & LIST_KEY_ARROWS) && key == KEY_UP) return arrow_key(list, list_line_up);
    if ((options & LIST_KEY_ARROWS) && key == KEY_DOWN) return arrow_key(list, list_line_down);
    // Enter ends a type-ahead match. Home, End and the page keys are kept away from type-ahead.
    if (key == KEY_ENTER) {
        list->search_hit = 0;
        return 0;
    }
    if (key == KEY_HOME || key == KEY_END || key == KEY_PAGE_UP || key == KEY_PAGE_DOWN)
        return 0;
    if (options & LIST_KEY_TYPE_AHEAD) return type_ahead(list, key);
    return 0;
}

} // namespace

int list_key(ListBox* list, int key, int options) {
    int changed = key_step(list, key, options);
    // Type-ahead and arrow keys settle after a pause in the keys: the event loop wakes for it,
    // so that the next key starts afresh instead of only ending the pause.
    if (list->search_active) input_wake_at(list->key_time + LIST_SETTLE_MS + 1);
    return changed;
}

// A null list is allowed. The item texts belong to the caller and are not freed.
void list_free(ListBox* list) {
    if (!list) return;
    if (list->saved) tracked_free(list->saved, SOURCE, __LINE__);
    tracked_free(list, SOURCE, __LINE__);
}
