// The drawn mouse pointer (see mouse.h): its picture, position, composition buffer, animation,
// button state and idle tracking. The event loop feeds it the platform pointer's reports and
// polls it; the window manager asks for its rectangle and has it drawn again.
#include "wm/mouse.h"

#include <cstddef>
#include <cstring>

#include "db/color.h"
#include "db/memory.h"
#include "wm/draw.h"
#include "wm/input.h"
#include "wm/video.h"
#include "wm/wm.h"

namespace {

constexpr int DEFAULT_SIZE = 8;
// Button changes beyond this many waiting for polls are not queued by mouse_platform_buttons.
constexpr int BUTTON_QUEUE = 8;

// Rows of the default picture: 0 black (transparent), 1 dark grey, 15 white.
constexpr uint8_t DEFAULT_CODES[DEFAULT_SIZE][DEFAULT_SIZE] = {
    {1, 1, 1, 1, 1, 1, 1, 0},       {1, 15, 15, 15, 15, 15, 1, 0},
    {1, 15, 15, 15, 15, 1, 1, 0},   {1, 15, 15, 15, 15, 1, 1, 0},
    {1, 15, 15, 15, 15, 15, 1, 1},  {1, 15, 1, 1, 15, 15, 15, 1},
    {1, 1, 1, 1, 1, 15, 15, 1},     {0, 0, 0, 0, 1, 1, 1, 1},
};

// Frames lie back to back, each width × height bytes with the pitch equal to the width; animate
// steps `current` through them while it runs as an idle task.
struct animation {
    const uint8_t* frames;
    int32_t count;
    int32_t current;
    uint32_t delay;
    uint32_t last_change;
    bool running;
};

// The single pointer state. The screen point the pointer stands for is the hot spot, x + hot_x and
// y + hot_y; mouse_apply and mouse_set_position clamp that point onto the screen while the picture
// may hang off the edge.
struct pointer_state {
    bool initialised;
    bool hidden = true;
    bool frozen;
    int32_t x, y;                    // the picture's top-left corner
    int32_t unclipped_x, unclipped_y;
    const uint8_t* picture;
    int32_t width, height, pitch;
    int32_t hot_x, hot_y;
    uint8_t transparent;
    // Allocated by resize_compose, kept across mouse_init and freed by mouse_exit.
    uint8_t* compose;                // width x height
    animation anim;
    // Per button, the pressed, held and released bits from button_bits; pressed and released bits
    // last a single poll.
    int state;                       // button state bits
    int previous_raw;
    uint32_t left_press, right_press;
    bool idle_tracking;
    uint32_t idle_since;
    double sensitivity = 1.0;
    uint8_t default_picture[DEFAULT_SIZE * DEFAULT_SIZE];
    // What the platform reported: the pointer's position and the raw button changes not yet
    // taken by a poll.
    int32_t platform_x, platform_y;
    // False until the platform reports a position and again after mouse_set_position; while false,
    // polls move nothing.
    bool platform_known;
    int platform_raw;                // the latest reported state
    int queued[BUTTON_QUEUE];
    int queued_count;
};

pointer_state g_mouse;

int32_t clamp(int32_t value, int32_t low, int32_t high) {
    return value < low ? low : value > high ? high : value;
}

void build_default_picture() {
    uint8_t colours[16] = {};
    colours[0] = color_match(0);
    colours[1] = color_match(0x2108);
    colours[15] = color_match(0x7FFF);
    for (int y = 0; y < DEFAULT_SIZE; y++)
        for (int x = 0; x < DEFAULT_SIZE; x++)
            g_mouse.default_picture[y * DEFAULT_SIZE + x] = colours[DEFAULT_CODES[y][x]];
}

// Keeps the hot spot on the screen; the rest of the picture may leave it.
void clamp_position() {
    // With hot spot (1, 1) and a screen starting at 0, x = -5 puts the hot spot at -4, which
    // clamps to 0, so x becomes -1 and the picture's first column lies off screen.
    Rect screen = video_screen_rect();
    g_mouse.x = clamp(g_mouse.x + g_mouse.hot_x, screen.left, screen.right) - g_mouse.hot_x;
    g_mouse.y = clamp(g_mouse.y + g_mouse.hot_y, screen.top, screen.bottom) - g_mouse.hot_y;
}

Rect picture_rect() {
    return {g_mouse.x, g_mouse.y, g_mouse.x + g_mouse.width - 1, g_mouse.y + g_mouse.height - 1};
}

// Composes the pointer over what the windows show inside its rectangle and copies the visible
// part to the screen.
void compose_and_draw() {
    if (!g_mouse.compose || !g_mouse.picture) return;
    // The default picture names its colours through the colour model, which a new palette
    // changes; matching 64 pixels again costs next to nothing.
    if (g_mouse.picture == g_mouse.default_picture) {
        build_default_picture();
        g_mouse.transparent = color_match(0);
    }
    Rect area = picture_rect();
    // The buffer first receives what the windows show in the pointer's rectangle, then every
    // picture pixel other than the transparent index overwrites it; the picture is read with its
    // pitch, the buffer with its width.
    wm_refresh_all(&area, g_mouse.compose);
    for (int32_t row = 0; row < g_mouse.height; row++) {
        const uint8_t* source = g_mouse.picture + ptrdiff_t(row) * g_mouse.pitch;
        uint8_t* target = g_mouse.compose + ptrdiff_t(row) * g_mouse.width;
        for (int32_t column = 0; column < g_mouse.width; column++)
            if (source[column] != g_mouse.transparent) target[column] = source[column];
    }
    Rect screen = video_screen_rect();
    Rect visible;
    // A nonzero result skips the copy; otherwise only the on-screen part goes out, starting inside
    // the buffer at its offset from the rectangle, so with area.left = -1 the copy starts at
    // buffer column 1.
    if (rect_intersect(&area, &screen, &visible) != 0) return;
    video_blit(g_mouse.compose, g_mouse.width, g_mouse.height, visible.left - area.left,
               visible.top - area.top, visible.right - visible.left + 1,
               visible.bottom - visible.top + 1, visible.left, visible.top);
}

void animate();

void stop_animation() {
    if (!g_mouse.anim.running) return;
    g_mouse.anim.running = false;
    idle_task_remove(animate);
}

// idle_since is only set when tracking starts, so repeated calls keep the first time; callers that
// want the count to restart clear idle_tracking first.
void start_idle_tracking() {
    if (g_mouse.idle_tracking) return;
    g_mouse.idle_tracking = true;
    g_mouse.idle_since = time_now();
}

// One button's bits: `pressed`, `held` and `released` are its state bits, `down` whether it
// is down now, `press_time` the time of its last press (or auto-repeat).
int button_bits(int previous, bool down, int pressed, int held, int released, uint32_t* press_time) {
    uint32_t now = time_now();
    if (previous & (pressed | held)) {
        if (!down) return released;
        int bits = held;
        if (time_elapsed(*press_time) > MOUSE_REPEAT_MS) {
            bits |= pressed;
            *press_time = now;
        }
        // A held button repeats its press: the event loop must look again by then.
        input_wake_at(*press_time + MOUSE_REPEAT_MS + 1);
        return bits;
    }
    if (!down) return 0;
    *press_time = now;
    input_wake_at(now + MOUSE_REPEAT_MS + 1);
    return pressed;
}

} // namespace

namespace {

// Once `delay` has passed since the last change the next frame is chosen, wrapping from the last
// to 0 (count 3: 0, 1, 2, 0), and the picture pointer moves to it; a hidden pointer still advances
// its frame.
void animate() {
    animation& anim = g_mouse.anim;
    if (!anim.running) {
        input_wake_not_needed();
        return;
    }
    // The next picture is due `delay` after the last change: the event loop wakes for it.
    if (time_elapsed(anim.last_change) < anim.delay) {
        input_wake_at(anim.last_change + anim.delay);
        return;
    }
    anim.last_change = time_now();
    input_wake_at(anim.last_change + anim.delay);
    anim.current = anim.current + 1 >= anim.count ? 0 : anim.current + 1;
    g_mouse.picture = anim.frames + ptrdiff_t(anim.current) * g_mouse.width * g_mouse.height;
    if (!g_mouse.hidden) compose_and_draw();
}

// Replaces the composition buffer when the size changes; false when no memory.
bool resize_compose(int32_t width, int32_t height) {
    if (g_mouse.compose && width == g_mouse.width && height == g_mouse.height) return true;
    uint8_t* buffer = static_cast<uint8_t*>(heap_alloc(size_t(width) * size_t(height)));
    if (!buffer) return false;
    heap_free(g_mouse.compose);
    g_mouse.compose = buffer;
    return true;
}

// The pixels are not copied, so they must stay valid while they are the picture. Hiding first
// restores the old rectangle with the old size. x and y move by the change of hot spot so the hot
// spot keeps its screen point: hot spot (1, 1) becoming (4, 4) with x = 100 gives x = 97, hot spot
// still at 101.
int set_picture(const uint8_t* pixels, int32_t width, int32_t height, int32_t pitch, int32_t hot_x,
                int32_t hot_y, uint8_t transparent) {
    bool shown = g_mouse.initialised && !g_mouse.hidden;
    if (shown) mouse_hide();
    if (!resize_compose(width, height)) {
        if (shown) mouse_show();
        return -1;
    }
    g_mouse.picture = pixels;
    g_mouse.width = width;
    g_mouse.height = height;
    g_mouse.pitch = pitch;
    g_mouse.transparent = transparent;
    g_mouse.x += g_mouse.hot_x - hot_x;
    g_mouse.y += g_mouse.hot_y - hot_y;
    g_mouse.hot_x = hot_x;
    g_mouse.hot_y = hot_y;
    if (g_mouse.initialised) clamp_position();
    if (shown) mouse_show();
    return 0;
}

} // namespace

int mouse_init() {
    // Everything but the composition buffer returns to its declared defaults, so the pointer comes
    // out hidden with sensitivity 1.0 and no animation, queued buttons or platform position.
    pointer_state fresh = {};
    fresh.compose = g_mouse.compose;
    g_mouse = fresh;
    build_default_picture();
    if (set_picture(g_mouse.default_picture, DEFAULT_SIZE, DEFAULT_SIZE, DEFAULT_SIZE, 1, 1, color_match(0)) != 0)
        return -1;
    Rect screen = video_screen_rect();
    // The picture's corner, not the hot spot, goes to the screen middle: with screen.right = 639,
    // x = 319 and the hot spot lands at 320.
    g_mouse.x = screen.right / 2;
    g_mouse.y = screen.bottom / 2;
    g_mouse.unclipped_x = g_mouse.x;
    g_mouse.unclipped_y = g_mouse.y;
    g_mouse.initialised = true;
    // Stays hidden until mouse_show, so nothing is drawn and no button is read before then.
    g_mouse.hidden = true;
    start_idle_tracking();
    return 0;
}

void mouse_exit() {
    stop_animation();
    heap_free(g_mouse.compose);
    g_mouse.compose = nullptr;
    g_mouse.initialised = false;
    g_mouse.hidden = true;
    g_mouse.state = 0;
}

void mouse_show() {
    if (!g_mouse.initialised) return;
    compose_and_draw();
    g_mouse.hidden = false;
}

// Waiting button changes are dropped, and hidden is set before the refresh so the pointer is left
// out of what is redrawn.
void mouse_hide() {
    if (!g_mouse.initialised || g_mouse.hidden) return;
    g_mouse.hidden = true;
    g_mouse.queued_count = 0;
    Rect area = picture_rect();
    wm_refresh_screen(&area);
}

void mouse_draw() {
    if (g_mouse.initialised && !g_mouse.hidden) compose_and_draw();
}

// Takes at most one queued button state per pass, else the latest reported one. The move is the
// distance from the hot spot to the reported position: platform x 200 with x = 150 and hot_x = 1
// gives dx = 49.
void mouse_poll() {
    if (!g_mouse.initialised || g_mouse.hidden || g_mouse.frozen) return;
    int raw = g_mouse.platform_raw;
    if (g_mouse.queued_count > 0) {
        raw = g_mouse.queued[0];
        memmove(g_mouse.queued, g_mouse.queued + 1, sizeof(int) * size_t(--g_mouse.queued_count));
        // Button changes that came together are taken one a pass: the next pass is due at once.
        if (g_mouse.queued_count > 0) input_wake_at(time_now());
    }
    int32_t dx = 0, dy = 0;
    if (g_mouse.platform_known) {
        dx = g_mouse.platform_x - (g_mouse.x + g_mouse.hot_x);
        dy = g_mouse.platform_y - (g_mouse.y + g_mouse.hot_y);
    }
    mouse_apply(dx, dy, raw);
}

void mouse_apply(int32_t dx, int32_t dy, int raw_buttons) {
    if (!g_mouse.initialised || g_mouse.hidden) return;
    raw_buttons &= POINTER_BUTTON_LEFT | POINTER_BUTTON_RIGHT;
    // A still, buttonless poll after a buttonless one is idle: the state goes to 0, which clears a
    // released bit one poll after it appeared, and idle time starts counting if it was not.
    if (dx == 0 && dy == 0 && raw_buttons == g_mouse.previous_raw && raw_buttons == 0) {
        start_idle_tracking();
        g_mouse.state = 0;
        return;
    }
    g_mouse.idle_tracking = false;
    g_mouse.previous_raw = raw_buttons;
    int previous = g_mouse.state;
    g_mouse.state = button_bits(previous, raw_buttons & POINTER_BUTTON_LEFT, MOUSE_LEFT_PRESSED, MOUSE_LEFT_HELD,
                                MOUSE_LEFT_RELEASED, &g_mouse.left_press) |
                    button_bits(previous, raw_buttons & POINTER_BUTTON_RIGHT, MOUSE_RIGHT_PRESSED,
                                MOUSE_RIGHT_HELD, MOUSE_RIGHT_RELEASED, &g_mouse.right_press);
    if (dx == 0 && dy == 0) return;
    Rect old = picture_rect();
    g_mouse.x += int16_t(dx);
    g_mouse.y += int16_t(dy);
    clamp_position();
    Rect now = picture_rect();
    // The old place minus the new one is redrawn; the refresh draws the pointer again when
    // the two overlap, else it is drawn here.
    wm_refresh_screen(&old);
    if (!rect_overlaps(&old, &now)) compose_and_draw();
    g_mouse.unclipped_x = g_mouse.x;
    g_mouse.unclipped_y = g_mouse.y;
}

// A null picture restores the default picture with hot spot (1, 1). Any running animation stops
// only after the new picture is in place, and a failed change leaves both alone.
int mouse_set_shape(const uint8_t* pixels, int32_t width, int32_t height, int32_t pitch,
                    int32_t hot_x, int32_t hot_y, uint8_t transparent) {
    if (!pixels) {
        pixels = g_mouse.default_picture;
        width = height = pitch = DEFAULT_SIZE;
        hot_x = hot_y = 1;
        transparent = color_match(0);
    }
    if (width < 1 || height < 1 || pitch < width) return -1;
    if (set_picture(pixels, width, height, pitch, hot_x, hot_y, transparent) != 0) return -1;
    stop_animation();
    return 0;
}

int mouse_get_shape(const uint8_t** pixels, int32_t* width, int32_t* height, int32_t* pitch,
                    int32_t* hot_x, int32_t* hot_y, uint8_t* transparent) {
    if (pixels) *pixels = g_mouse.picture;
    if (width) *width = g_mouse.width;
    if (height) *height = g_mouse.height;
    if (pitch) *pitch = g_mouse.pitch;
    if (hot_x) *hot_x = g_mouse.hot_x;
    if (hot_y) *hot_y = g_mouse.hot_y;
    if (transparent) *transparent = g_mouse.transparent;
    return 0;
}

// Each frame is read with pitch equal to width. mouse_set_shape stops a running animation before
// the new one is stored, so animate is registered once; if registering fails the first frame stays
// as a still picture.
int mouse_set_animation(const uint8_t* frames, int32_t count, int32_t start, int32_t width,
                        int32_t height, int32_t hot_x, int32_t hot_y, uint8_t transparent,
                        uint32_t delay) {
    if (!frames || count < 1 || start < 0 || start >= count || width < 1 || height < 1) return -1;
    const uint8_t* first = frames + ptrdiff_t(start) * width * height;
    if (mouse_set_shape(first, width, height, width, hot_x, hot_y, transparent) != 0) return -1;
    g_mouse.anim = animation{frames, count, start, delay, time_now(), true};
    if (idle_task_add(animate) != 0) {
        g_mouse.anim.running = false;
        return -1;
    }
    return 0;
}

int mouse_get_animation(const uint8_t** frames, int32_t* count, int32_t* width, int32_t* height,
                        int32_t* hot_x, int32_t* hot_y, uint8_t* transparent, uint32_t* delay) {
    if (!g_mouse.anim.running) return -1;
    if (frames) *frames = g_mouse.anim.frames;
    if (count) *count = g_mouse.anim.count;
    if (delay) *delay = g_mouse.anim.delay;
    return mouse_get_shape(nullptr, width, height, nullptr, hot_x, hot_y, transparent);
}

void mouse_position(int32_t* x, int32_t* y) {
    if (x) *x = g_mouse.x + g_mouse.hot_x;
    if (y) *y = g_mouse.y + g_mouse.hot_y;
}

void mouse_set_position(int32_t x, int32_t y) {
    bool shown = g_mouse.initialised && !g_mouse.hidden;
    if (shown) mouse_hide();
    g_mouse.x = x - g_mouse.hot_x;
    g_mouse.y = y - g_mouse.hot_y;
    clamp_position();
    g_mouse.unclipped_x = g_mouse.x;
    g_mouse.unclipped_y = g_mouse.y;
    // The pointer stays here until the platform reports its pointer again.
    g_mouse.platform_known = false;
    if (shown) mouse_show();
}

void mouse_rect(Rect* out) {
    if (out) *out = picture_rect();
}

// Uses the whole picture rectangle and gives 0 before mouse_init; mouse_in_rect below tests only
// the hot spot, with inclusive bounds.
int mouse_overlaps(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (!g_mouse.initialised) return 0;
    Rect mine = picture_rect();
    Rect other = {left, top, right, bottom};
    return rect_overlaps(&mine, &other);
}

int mouse_in_rect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    int32_t x = g_mouse.x + g_mouse.hot_x;
    int32_t y = g_mouse.y + g_mouse.hot_y;
    return x >= left && x <= right && y >= top && y <= bottom ? 1 : 0;
}

int mouse_buttons() { return g_mouse.state; }
int mouse_is_hidden() { return g_mouse.hidden ? 1 : 0; }
int mouse_is_initialised() { return g_mouse.initialised ? 1 : 0; }

void mouse_hot_spot(int32_t* hot_x, int32_t* hot_y) {
    if (hot_x) *hot_x = g_mouse.hot_x;
    if (hot_y) *hot_y = g_mouse.hot_y;
}

void mouse_set_hot_spot(int32_t hot_x, int32_t hot_y) {
    bool shown = g_mouse.initialised && !g_mouse.hidden;
    if (shown) mouse_hide();
    g_mouse.x += g_mouse.hot_x - hot_x;
    g_mouse.y += g_mouse.hot_y - hot_y;
    g_mouse.hot_x = hot_x;
    g_mouse.hot_y = hot_y;
    if (shown) mouse_show();
}

// Reports the last platform values as stored, 0 after mouse_init until a report, and moves the
// unclipped position to the reported one.
void mouse_read_raw(int32_t* x, int32_t* y, int* buttons) {
    if (g_mouse.platform_known) {
        g_mouse.unclipped_x = g_mouse.platform_x - g_mouse.hot_x;
        g_mouse.unclipped_y = g_mouse.platform_y - g_mouse.hot_y;
    }
    if (x) *x = g_mouse.platform_x;
    if (y) *y = g_mouse.platform_y;
    if (buttons) *buttons = g_mouse.platform_raw;
}

void mouse_freeze() { g_mouse.frozen = true; }
void mouse_unfreeze() { g_mouse.frozen = false; }
int mouse_is_frozen() { return g_mouse.frozen ? 1 : 0; }

void mouse_set_sensitivity(double value) {
    if (value > 0 && value < 2.0) g_mouse.sensitivity = value;
}

double mouse_sensitivity() { return g_mouse.sensitivity; }

// A hidden, frozen or uninitialised pointer, or a count not started, restarts the count at now and
// gives 0.
uint32_t mouse_idle_time() {
    if (!g_mouse.initialised || g_mouse.hidden || g_mouse.frozen || !g_mouse.idle_tracking) {
        g_mouse.idle_tracking = false;
        start_idle_tracking();
        return 0;
    }
    return time_elapsed(g_mouse.idle_since);
}

void mouse_reset_idle() {
    g_mouse.idle_tracking = false;
    start_idle_tracking();
}

void mouse_platform_move(int32_t x, int32_t y) {
    g_mouse.platform_x = x;
    g_mouse.platform_y = y;
    g_mouse.platform_known = true;
}

// Only a change is queued; a repeated state is ignored, and a change arriving while BUTTON_QUEUE
// are waiting is not queued, though platform_raw still takes it.
void mouse_platform_buttons(int raw_buttons) {
    raw_buttons &= POINTER_BUTTON_LEFT | POINTER_BUTTON_RIGHT;
    if (raw_buttons == g_mouse.platform_raw) return;
    g_mouse.platform_raw = raw_buttons;
    // Nothing is read while the pointer is hidden or frozen, so no click waits for later.
    if (g_mouse.hidden || g_mouse.frozen) return;
    if (g_mouse.queued_count < BUTTON_QUEUE) g_mouse.queued[g_mouse.queued_count++] = raw_buttons;
}

void mouse_platform_reset() {
    g_mouse.platform_raw = 0;
    g_mouse.queued_count = 0;
}
