// The keyboard focus ring of the install panel and the completion screen: the focusable
// controls that Tab and the arrow keys walk, each with its frame and its key handler.
#pragma once

#include <cstdint>

constexpr int FOCUS_SLOTS = 32;
constexpr int FOCUS_NAME_SIZE = 32;

// A control's key handler: takes a key code, returns what the control made of it.
typedef int (*focus_key_handler)(int key);

// Frees every slot and takes the current window's width; frames are drawn in the nearest black
// and, while current, in `focus_colour` (a palette index). 1.
int focus_ring_reset(uint8_t focus_colour);
// Adds a control whose frame is the rectangle given (window coordinates); one of the same name
// is replaced in its slot. The slot, or -1 when all are taken. The entry in slot 0 becomes
// current.
int focus_add(const char* name, int32_t x, int32_t y, int32_t width, int32_t height,
              focus_key_handler handler);
// The remaining count, or -1 when no entry has the name.
int focus_remove(const char* name);
// Makes entry `index` current (below 0: the last; at or past the count: the first) and redraws
// both frames. The current index.
int focus_select(int index);
int focus_previous();
int focus_next();
// The new current index, or -1 when no entry has the name.
int focus_by_name(const char* name);
// A press of the left button inside an entry's frame makes it current first; then the key goes
// to the current entry's handler. The handler's result, or 0.
int focus_dispatch(int key);
// Removes every entry. 1.
int focus_clear();
// The current entry's name, or null.
const char* focus_current_name();
// The current slot (-1 when none) and the number of entries.
int focus_current();
int focus_count();
