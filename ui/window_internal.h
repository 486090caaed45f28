// The managed-window table as the window module's own files and the managed buttons see it.
// Not for screens: they go through ui/window.h and ui/window_button.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ui/window.h"

struct managed_button;

struct managed_window {
    char name[WINDOW_NAME_SIZE];  // empty when the slot is free
    int32_t id;                   // Window id, -1 when the slot is free
    int32_t width;
    int32_t height;
    managed_button* buttons;  // creation order; grown one record at a time
    int32_t button_count;
    int32_t colour;
    int32_t flags;  // as given, with 0x101 in the low 16 bits
};

// The record of a slot, or null outside 0..15.
managed_window* window_slot_record(int slot);
// The current slot's record (which may have been freed since), or null when none is current.
managed_window* window_current_record();
// The used slot holding Window id `id`, or -1.
int window_slot_of_id(int id);
// Bounded copy into a name field: at most WINDOW_NAME_SIZE - 1 characters, always ended.
void window_copy_name(char* field, const char* name);
// 1 when `name`, cut like window_copy_name cuts, equals the stored name (letter case ignored).
int window_name_matches(const char* stored, const char* name);

// Frees every managed button record of a window and their pictures (window_button.cpp).
void window_buttons_release(managed_window* window);

// Allocation for the window module, counted under its name.
void* window_alloc(size_t size, int line);
void* window_calloc(size_t count, size_t size, int line);
void* window_realloc(void* block, size_t size, int line);
void window_free(void* block, int line);
