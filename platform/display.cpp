// The display service's common part: the choice of implementation, the frame and its palette,
// the record of changed rows, the event queue and the pointer and lock state that events carry.
// The implementations (platform/sdl/, platform/win32/, platform/headless/) only show the frame,
// report events and say what they can do.
#include "platform/display.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "platform/display_headless.h"
#include "platform/display_internal.h"

namespace {

constexpr int QUEUE_SIZE = 64;

struct display_state {
    int selected_kind;
    int selected_flags;
    const display_backend* backend;  // null until started
    int running_kind;
    display_frame frame;
    bool open;
    int active;
    char title[256];
    int pointer_visible;
    // Pointer and lock state carried by every event.
    int pointer_x, pointer_y, buttons, locks, pointer_inside;
    display_event queue[QUEUE_SIZE];
    int queue_head;   // oldest event
    int queue_count;
    int presents;
};

// The implementations display_select can choose, by kind.
struct backend_row {
    int kind;
    const display_backend* backend;
};
const backend_row BACKENDS[] = {
    {DISPLAY_SDL, &display_screen_backend},
    {DISPLAY_HEADLESS, &display_headless_backend},
};

display_state g_display = {DISPLAY_AUTO, 0, nullptr, DISPLAY_AUTO, {}, false, 0, "", 1,
                           0, 0, 0, 0, 1, {}, 0, 0, 0};

void set_grey_ramp(uint8_t* palette) {
    for (int i = 0; i < 256; i++) memset(palette + 3 * i, i >> 2, 3);
}

void clear_dirty(display_frame* frame) {
    frame->first_dirty_row = frame->height;
    frame->last_dirty_row = -1;
    frame->everything_dirty = false;
}

int clamp(int value, int low, int high) { return value < low ? low : value > high ? high : value; }

// Notes where the pointer is; positions outside the frame (a border of a scaled window) are
// kept at its edge and count as not over it.
void place_pointer(int x, int y, int width, int height) {
    g_display.pointer_inside = x >= 0 && y >= 0 && x < width && y < height ? 1 : 0;
    g_display.pointer_x = clamp(x, 0, width - 1);
    g_display.pointer_y = clamp(y, 0, height - 1);
}

} // namespace

void display_select(int kind, int flags) {
    g_display.selected_kind = kind;
    g_display.selected_flags = flags;
}

int display_selected() { return g_display.selected_kind; }
int display_select_flags() { return g_display.selected_flags; }

int display_start() {
    if (g_display.backend) return 0;
    // DISPLAY_AUTO and unknown kinds take the first row, the host's screen.
    const backend_row* row = &BACKENDS[0];
    for (const backend_row& candidate : BACKENDS)
        if (candidate.kind == g_display.selected_kind) row = &candidate;
    if (row->backend->start() != 0) return -1;
    g_display.backend = row->backend;
    g_display.running_kind = row->kind;
    g_display.queue_head = g_display.queue_count = 0;
    g_display.pointer_x = g_display.pointer_y = g_display.buttons = 0;
    return 0;
}

void display_stop() {
    if (!g_display.backend) return;
    display_close();
    const display_backend* backend = g_display.backend;
    g_display.backend = nullptr;
    g_display.running_kind = DISPLAY_AUTO;
    backend->stop();
}

int display_running() { return g_display.running_kind; }

const display_caps* display_capabilities() {
    static const display_caps NONE = {};
    return g_display.backend ? &g_display.backend->caps : &NONE;
}

int display_open(int width, int height, int bits) {
    if (!g_display.backend || bits != 8) return -1;
    if (width < 1 || height < 1 || width > DISPLAY_MAX_WIDTH || height > DISPLAY_MAX_HEIGHT) return -1;
    display_frame* frame = &g_display.frame;
    uint8_t* pixels = static_cast<uint8_t*>(calloc(size_t(width) * size_t(height), 1));
    if (!pixels) return -1;
    uint8_t palette[768];
    if (g_display.open) {
        memcpy(palette, frame->palette, sizeof palette);
        display_close();
    } else {
        set_grey_ramp(palette);
    }
    frame->pixels = pixels;
    frame->width = width;
    frame->height = height;
    memcpy(frame->palette, palette, sizeof palette);
    clear_dirty(frame);
    frame->everything_dirty = true;
    if (g_display.backend->open(frame) != 0) {
        free(pixels);
        frame->pixels = nullptr;
        return -1;
    }
    g_display.open = true;
    g_display.active = 1;
    g_display.pointer_x = clamp(g_display.pointer_x, 0, width - 1);
    g_display.pointer_y = clamp(g_display.pointer_y, 0, height - 1);
    g_display.backend->set_title(g_display.title);
    g_display.backend->set_platform_pointer(g_display.pointer_visible);
    return 0;
}

void display_close() {
    if (!g_display.open) return;
    g_display.open = false;
    g_display.backend->close();
    free(g_display.frame.pixels);
    g_display.frame.pixels = nullptr;
}

int display_is_open() { return g_display.open ? 1 : 0; }
int display_width() { return g_display.open ? g_display.frame.width : 0; }
int display_height() { return g_display.open ? g_display.frame.height : 0; }

void display_copy(const uint8_t* source, int pitch, int x, int y, int width, int height) {
    if (!g_display.open || !source) return;
    display_frame* frame = &g_display.frame;
    if (x < 0) {
        source -= x;
        width += x;
        x = 0;
    }
    if (y < 0) {
        source -= ptrdiff_t(y) * pitch;
        height += y;
        y = 0;
    }
    if (x + width > frame->width) width = frame->width - x;
    if (y + height > frame->height) height = frame->height - y;
    if (width <= 0 || height <= 0) return;
    uint8_t* target = frame->pixels + size_t(y) * size_t(frame->width) + size_t(x);
    for (int row = 0; row < height; row++)
        memcpy(target + size_t(row) * size_t(frame->width), source + ptrdiff_t(row) * pitch, size_t(width));
    if (y < frame->first_dirty_row) frame->first_dirty_row = y;
    if (y + height - 1 > frame->last_dirty_row) frame->last_dirty_row = y + height - 1;
}

void display_set_palette(const uint8_t* rgb, int first, int count) {
    if (!g_display.open || !rgb) return;
    for (int i = 0; i < count; i++) {
        int index = first + i;
        if (index < 0 || index > 255) continue;
        for (int c = 0; c < 3; c++) g_display.frame.palette[3 * index + c] = rgb[3 * i + c] & 63;
    }
    g_display.frame.everything_dirty = true;
}

int display_get_palette(uint8_t* out) {
    if (!g_display.open || !out) return -1;
    memcpy(out, g_display.frame.palette, 768);
    return 0;
}

void display_present() {
    if (!g_display.open) return;
    display_frame* frame = &g_display.frame;
    if (!frame->everything_dirty && frame->first_dirty_row > frame->last_dirty_row) return;
    if (frame->everything_dirty) {
        frame->first_dirty_row = 0;
        frame->last_dirty_row = frame->height - 1;
    }
    g_display.backend->show(frame);
    g_display.presents++;
    clear_dirty(frame);
}

int display_present_count() { return g_display.presents; }

void display_set_title(const char* text) {
    strncpy(g_display.title, text ? text : "", sizeof g_display.title - 1);
    g_display.title[sizeof g_display.title - 1] = 0;
    if (g_display.open) g_display.backend->set_title(g_display.title);
}

void display_set_platform_pointer(int visible) {
    g_display.pointer_visible = visible ? 1 : 0;
    if (g_display.open) g_display.backend->set_platform_pointer(g_display.pointer_visible);
}

uint32_t display_milliseconds() { return g_display.backend ? g_display.backend->milliseconds() : 0; }

void display_wait(uint32_t milliseconds) {
    if (g_display.backend) g_display.backend->wait(milliseconds);
}

int display_wait_event(uint32_t milliseconds) {
    if (!g_display.backend) return 0;
    if (g_display.queue_count > 0) return 1;
    return g_display.backend->wait_event(milliseconds);
}

void display_pump() {
    if (g_display.backend) g_display.backend->pump();
}

int display_next_event(display_event* out) {
    if (g_display.queue_count == 0) return 0;
    *out = g_display.queue[g_display.queue_head];
    g_display.queue_head = (g_display.queue_head + 1) % QUEUE_SIZE;
    g_display.queue_count--;
    return 1;
}

int display_is_active() { return g_display.open ? g_display.active : 0; }

int display_lock_state() { return g_display.locks; }

// ---- For the implementations ----------------------------------------------------------------

display_frame* display_current_frame() { return g_display.open ? &g_display.frame : nullptr; }

void display_mark_all_dirty() { g_display.frame.everything_dirty = true; }

void display_set_active(int active) { g_display.active = active ? 1 : 0; }

void display_set_locks(int locks) { g_display.locks = locks; }

void display_queue_event(display_event* event) {
    int width = g_display.open ? g_display.frame.width : 1;
    int height = g_display.open ? g_display.frame.height : 1;
    switch (event->type) {
    case DISPLAY_EVENT_POINTER_MOVE:
        place_pointer(event->x, event->y, width, height);
        break;
    case DISPLAY_EVENT_POINTER_FRAME:
        place_pointer(event->x, event->y, width, height);
        if (!event->down) g_display.pointer_inside = 0;
        break;
    case DISPLAY_EVENT_POINTER_BUTTON:
        place_pointer(event->x, event->y, width, height);
        if (event->down)
            g_display.buttons |= event->code;
        else
            g_display.buttons &= ~event->code;
        break;
    case DISPLAY_EVENT_ACTIVATE:
        g_display.active = event->down ? 1 : 0;
        // Buttons held when the focus went are released as far as the program knows.
        if (!event->down) g_display.buttons = 0;
        break;
    default:
        break;
    }
    event->x = g_display.pointer_x;
    event->y = g_display.pointer_y;
    event->buttons = g_display.buttons;
    event->locks = g_display.locks;
    event->inside = g_display.pointer_inside;
    if (g_display.queue_count == QUEUE_SIZE) return;
    g_display.queue[(g_display.queue_head + g_display.queue_count) % QUEUE_SIZE] = *event;
    g_display.queue_count++;
}

void display_report(int type, int code, int down, int x, int y, uint32_t time) {
    display_event event = {};
    event.type = type;
    event.time = time;
    event.code = code;
    event.down = down;
    event.x = x;
    event.y = y;
    display_queue_event(&event);
}

// ---- Headless controls ----------------------------------------------------------------------

int display_headless_platform_pointer() { return g_display.pointer_visible; }

const uint8_t* display_headless_frame() { return g_display.open ? g_display.frame.pixels : nullptr; }

void display_headless_push(const display_event* event) {
    display_event copy = *event;
    if (copy.type == DISPLAY_EVENT_KEY) display_set_locks(copy.locks);
    if (copy.time == 0) copy.time = display_milliseconds();
    display_queue_event(&copy);
}
