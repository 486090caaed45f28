// The edit box: one for the program, editing the caller's text buffer in place inside a text
// region, with a blinking caret on the event loop's clock and a saved copy of the text for
// Escape. The install panel opens it for the destination folder and hands it its keys (or
// lets it take them itself in an idle task).
#include <cstring>

#include "app/tracked_alloc.h"
#include "platform/input_codes.h"
#include "ui/font_scope.h"
#include "ui/widget.h"
#include "ui/widget_internal.h"
#include "ui/window.h"
#include "wm/input.h"
#include "wm/keyboard.h"
#include "wm/wm.h"

namespace {

const char SOURCE[] = "widget";

struct edit_box {
    int open;
    int region;
    char* text;  // the caller's buffer, max_length + 1 bytes
    int32_t max_length;
    int32_t cursor;
    int32_t length;
    int32_t first;  // first visible character
    edit_key_hook hook;
    int idle;
    char* saved;  // null when the saved text is empty
    int caret_on;
    uint32_t caret_time;
    // The caret as last drawn into the window (valid until the field is drawn again), so that a
    // pass that changes nothing draws nothing and the screen has nothing to present.
    bool caret_drawn;
    int32_t caret_drawn_x;
    int caret_drawn_on;
};

edit_box g_edit = {};

// Width of characters [from, to) of the text, glyphs and their gaps, in the current font.
int32_t span_width(const char* text, int32_t from, int32_t to) {
    int32_t width = 0, gap = font_gap();
    for (int32_t i = from; i < to; i++) width += font_glyph_width(static_cast<unsigned char>(text[i])) + gap;
    return width;
}

char* copy_text(const char* text, int32_t max_length) {
    size_t length = strnlen(text, size_t(max_length));
    if (!length) return nullptr;
    char* copy = static_cast<char*>(tracked_malloc(length + 1, SOURCE, __LINE__));
    memcpy(copy, text, length);
    copy[length] = 0;
    return copy;
}

void drop_saved() {
    if (g_edit.saved) tracked_free(g_edit.saved, SOURCE, __LINE__);
    g_edit.saved = nullptr;
}

// Scrolls the field so that the cursor is visible and draws the visible part of the text.
void draw_field() {
    const text_region* region = text_region_record(g_edit.region);
    if (!region) return;
    if (g_edit.cursor < g_edit.first) g_edit.first = g_edit.cursor;
    {
        font_scope scope(region->font);
        while (g_edit.first < g_edit.cursor && span_width(g_edit.text, g_edit.first, g_edit.cursor) > region->width)
            g_edit.first++;
    }
    text_region_draw(g_edit.region, g_edit.text + g_edit.first);
    g_edit.caret_drawn = false;
    // The field changes while the screen waits for keys, so it goes onto the screen at once.
    Rect field = {region->x, region->y, region->x + region->width - 1, region->y + region->height - 1};
    wm_draw_rect(region->window, &field);
}

// The caret's column: after the visible characters before the cursor (left alignment), before
// the characters from the cursor on (right alignment), the field's left edge when centred.
int32_t caret_x(const text_region* region) {
    font_scope scope(region->font);
    int32_t gap = font_gap();
    if (region->alignment == ALIGN_LEFT) {
        int32_t sum = span_width(g_edit.text, g_edit.first, g_edit.cursor);
        return region->x + sum - (g_edit.cursor > g_edit.first ? gap : 0);
    }
    if (region->alignment == ALIGN_RIGHT) {
        int32_t sum = span_width(g_edit.text, g_edit.cursor, g_edit.length);
        return region->x + region->width - 1 - sum + (g_edit.length > g_edit.cursor ? gap : 0);
    }
    return region->x;
}

void draw_caret() {
    const text_region* region = text_region_record(g_edit.region);
    if (!region) return;
    int32_t x = caret_x(region);
    if (g_edit.caret_drawn && g_edit.caret_drawn_x == x && g_edit.caret_drawn_on == g_edit.caret_on) return;
    g_edit.caret_drawn = true;
    g_edit.caret_drawn_x = x;
    g_edit.caret_drawn_on = g_edit.caret_on;
    int32_t bottom = region->y + region->height - 1;
    int32_t colour = g_edit.caret_on ? (region->colour & 0xFFFF) : region->background;
    wm_line(region->window, x, region->y, x, bottom, colour);
    Rect column = {x, region->y, x, bottom};
    wm_draw_rect(region->window, &column);
}

void edit_idle_task() { edit_box_key(kb_get_key()); }

// Applies a key to the text; false for keys the box does not know.
bool apply_key(int key) {
    char* text = g_edit.text;
    switch (key) {
    case KEY_ESCAPE: {
        size_t length = g_edit.saved ? strnlen(g_edit.saved, size_t(g_edit.max_length)) : 0;
        if (length) memcpy(text, g_edit.saved, length);
        text[length] = 0;
        g_edit.cursor = 0;
        g_edit.length = int32_t(length);
        return true;
    }
    case KEY_ENTER:
        drop_saved();
        g_edit.saved = copy_text(text, g_edit.max_length);
        return true;
    case KEY_BACKSPACE:
        if (g_edit.cursor > 0) {
            memmove(text + g_edit.cursor - 1, text + g_edit.cursor, size_t(g_edit.length - g_edit.cursor + 1));
            g_edit.cursor--;
            g_edit.length--;
        }
        return true;
    case KEY_DELETE:
        if (g_edit.cursor < g_edit.length) {
            memmove(text + g_edit.cursor, text + g_edit.cursor + 1, size_t(g_edit.length - g_edit.cursor));
            g_edit.length--;
        }
        return true;
    case KEY_LEFT:
        if (g_edit.cursor > 0) g_edit.cursor--;
        return true;
    case KEY_RIGHT:
        if (g_edit.cursor < g_edit.length) g_edit.cursor++;
        return true;
    case KEY_HOME:
        g_edit.cursor = 0;
        return true;
    case KEY_END:
        g_edit.cursor = g_edit.length;
        return true;
    default:
        if (key < 32 || key > 127) return false;
        if (g_edit.length < g_edit.max_length) {
            memmove(text + g_edit.cursor + 1, text + g_edit.cursor, size_t(g_edit.length - g_edit.cursor + 1));
            text[g_edit.cursor] = char(key);
            g_edit.cursor++;
            g_edit.length++;
        }
        return true;
    }
}

} // namespace

void edit_box_open(int region, char* text, int32_t max_length, edit_key_hook hook, int idle) {
    if (g_edit.open || !text_region_record(region) || !text || max_length < 0) return;
    // The caller's text may be longer than the box allows: it is cut to the maximum.
    int32_t length = int32_t(strnlen(text, size_t(max_length)));
    text[length] = 0;
    drop_saved();
    g_edit = edit_box{1, region, text, max_length, length, length, 0, hook, idle, nullptr, 1, time_now(),
                      false, 0, 0};
    g_edit.saved = copy_text(text, max_length);
    draw_field();
    if (idle) idle_task_add(edit_idle_task);
    draw_caret();
}

void edit_box_key(int key) {
    if (!g_edit.open) return;
    uint32_t now = time_now();
    if (time_difference(now, g_edit.caret_time) >= EDIT_CARET_BLINK_MS) {
        g_edit.caret_on = !g_edit.caret_on;
        g_edit.caret_time = now;
    }
    // The caret blinks on the event loop's clock: the loop wakes for the next change.
    input_wake_at(g_edit.caret_time + EDIT_CARET_BLINK_MS);
    if (g_edit.hook) g_edit.hook(key);
    if (!g_edit.open) return;  // the hook closed the box
    if (apply_key(key)) draw_field();
    draw_caret();
}

void edit_box_close() {
    if (!g_edit.open) return;
    g_edit.caret_on = 0;
    draw_field();
    draw_caret();
    if (g_edit.idle) idle_task_remove(edit_idle_task);
    text_region_free(g_edit.region);
    drop_saved();
    g_edit.open = 0;
}

void edit_box_release() {
    edit_box_close();
    drop_saved();
}

int edit_box_is_open() { return g_edit.open; }
int32_t edit_box_cursor() { return g_edit.open ? g_edit.cursor : 0; }
