// What the display implementations share: the frame they show, its palette, the record of what
// changed since the last present, and the event queue they fill. Used only by platform/display.cpp
// and the implementations in platform/sdl/, platform/win32/ and platform/headless/.
#pragma once

#include <cstdint>

#include "platform/display.h"

constexpr int DISPLAY_MAX_WIDTH = 2048;
constexpr int DISPLAY_MAX_HEIGHT = 2048;

struct display_frame {
    uint8_t* pixels;         // width x height, pitch = width; null while closed
    int width;
    int height;
    uint8_t palette[768];    // 6-bit components
    int first_dirty_row;     // rows first..last changed since the last present (first > last: none)
    int last_dirty_row;
    bool everything_dirty;   // palette or window changed: show the whole frame
};

// One implementation: what it can do, and its operations. `open` is called with the frame
// already allocated; `show` converts the dirty rows (or everything) and shows them; `pump`
// reports platform events through display_queue_event.
struct display_backend {
    display_caps caps;
    int (*start)();
    void (*stop)();
    int (*open)(const display_frame* frame);
    void (*close)();
    void (*show)(const display_frame* frame);
    void (*pump)();
    uint32_t (*milliseconds)();
    void (*wait)(uint32_t milliseconds);
    // Sleeps until the platform has an event to report or `milliseconds` passed (see
    // display_wait_event); 1 or 0. Called only when the common queue is empty.
    int (*wait_event)(uint32_t milliseconds);
    void (*set_title)(const char* text);
    void (*set_platform_pointer)(int visible);
};

// The screen of the host: SDL2 on Linux (platform/sdl/), DirectDraw or a GDI window on Windows
// (platform/win32/).
extern const display_backend display_screen_backend;
extern const display_backend display_headless_backend;

// For the implementations: the frame, marking everything for the next present (after a change
// of the window), the active flag, and the event queue. Pointer events update the pointer
// state; every queued event is completed with the current pointer state, lock state and time.
display_frame* display_current_frame();
void display_mark_all_dirty();
void display_set_active(int active);
void display_set_locks(int locks);
void display_queue_event(display_event* event);
// Queues an event made of its parts (the others zero), reported by the platform at `time`.
void display_report(int type, int code, int down, int x, int y, uint32_t time);
// The flags given to display_select.
int display_select_flags();
