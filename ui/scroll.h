// List boxes: a rectangle of the current managed window showing a column of text items, one
// of them selected and drawn in a second colour, moved by clicks, arrow keys (with a repeat
// delay) and type-ahead. The install panel drives its install-type and drive lists from its
// loop through list_poll and its arrow buttons through list_line_up and list_line_down, and
// hears of every change through the selection handler.
#pragma once

#include <cstdint>

// Flags of list_create.
constexpr uint8_t LIST_PARAGRAPHS = 0x01;       // items are word-wrapped paragraphs
constexpr uint8_t LIST_SAVE_BACKGROUND = 0x02;  // the pixels under the box are its background

// Key options of list_key; list_poll passes LIST_KEYS_DEFAULT.
constexpr int LIST_KEY_ARROWS = 0x01;
constexpr int LIST_KEY_TYPE_AHEAD = 0x08;
constexpr int LIST_KEYS_DEFAULT = 13;

// The mouse is looked at no more often than this.
constexpr uint32_t LIST_POLL_MS = 33;
// An arrow key held down moves again only this long after its first move; a search goes on
// with letters typed less than this apart, and the first key after a longer pause only ends
// the search.
constexpr uint32_t LIST_SETTLE_MS = 500;

typedef void (*list_selection_fn)(int32_t index);
typedef void (*list_painter_fn)(int32_t x, int32_t y, int32_t width, int32_t height);

struct ListBox {
    int32_t x, y, width, height;  // window coordinates
    uint8_t flags;
    const char* const* items;  // the caller's
    int32_t count;
    int32_t visible;    // items drawn by the last list_draw
    int32_t top;        // first visible item
    int32_t selection;  // -1 for none
    list_selection_fn on_select;
    // Null painters stand for the defaults: the box filled black (or its saved pixels with
    // LIST_SAVE_BACKGROUND) before the items, and the box drawn onto the screen after them.
    list_painter_fn background;
    list_painter_fn finish;
    int32_t font;
    int32_t line_gap;
    int32_t colour;
    int32_t selected_colour;
    uint32_t poll_time;
    int32_t pressed;  // a mouse button is held
    int32_t repeat;
    uint32_t repeat_start;
    uint32_t key_time;
    int32_t search_active;  // also the settle state after an arrow key
    int32_t search_hit;
    int32_t search_length;
    uint8_t* saved;  // the pixels under the box (LIST_SAVE_BACKGROUND), width × height
};

// A new list box at (x, y) of the current managed window. Null when memory runs out.
ListBox* list_create(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t flags);
// Gives the list its items (kept, not copied), font and colours (text colour words); line gap
// 1, no selection, top 0; draws. `scroll_device` is not used (pass null).
void list_set_items(ListBox* list, void* scroll_device, const char* const* items, int32_t count,
                    int32_t font, int32_t colour, int32_t selected_colour);
// The same without drawing and with its own line gap; nothing is selected or visible until
// list_scroll_to and list_select.
void list_reset_items(ListBox* list, const char* const* items, int32_t count, int32_t font,
                      int32_t line_gap, int32_t colour, int32_t selected_colour);
// Installs each handler that is not null.
void list_set_handlers(ListBox* list, list_selection_fn on_select, list_painter_fn background,
                       list_painter_fn finish);
void list_draw(ListBox* list);
// Selects an item, scrolls it into view and draws; the selection handler is not called. 1, or
// 0 for an index outside the items.
int list_select(ListBox* list, int32_t index);
int32_t list_selection(const ListBox* list);
// Makes `top` (held inside the items) the first visible item and draws, when it changes.
void list_scroll_to(ListBox* list, int32_t top);
// Move the selection one item; 1 when it moved (then drawn and the handler called), else 0.
int list_line_up(ListBox* list);
int list_line_down(ListBox* list);
// One pass of the screen's loop: the mouse (a click selects the item under it), then with
// `keys_enabled` the key through list_key with LIST_KEYS_DEFAULT. 1 when the selection changed.
int list_poll(ListBox* list, int key, int keys_enabled);
// A key code (KEY_*, platform/input_codes.h), or a negative number when none arrived. 1 when
// the selection changed.
int list_key(ListBox* list, int key, int options);
// Frees the list box and its saved background; the items stay the caller's.
void list_free(ListBox* list);
