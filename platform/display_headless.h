// Controls of the headless display for tests and for runs driven by recorded input: what is
// "on screen" (the frame and palette), the virtual clock, and events pushed as if the platform
// had reported them. Only meaningful while the headless implementation runs.
#pragma once

#include <cstdint>

#include "platform/display.h"

// The frame's pixels (display_width() x display_height(), pitch = width) as last copied, or
// null while no frame is open. The palette is display_get_palette's.
const uint8_t* display_headless_frame();
// Sets the virtual clock.
void display_headless_set_time(uint32_t milliseconds);
// Appends an event to the queue as the platform would: an ACTIVATE event also sets the active
// flag, a pointer event the pointer state and a KEY event the lock state (its `locks`) that
// later events carry. A time of 0 is replaced by the virtual clock.
void display_headless_push(const display_event* event);
// Whether the platform pointer would be shown over the frame now (display_set_platform_pointer).
int display_headless_platform_pointer();
