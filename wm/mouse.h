// The mouse pointer the window system draws itself: an 8-bit picture with one transparent
// colour, moved to follow the platform's pointer, hidden and shown around drawing that must not
// include it, and the two mouse buttons turned into press, hold and release bits with
// auto-repeat. The event loop (wm/input.h) starts it and polls it once per pass; the window
// manager leaves its rectangle out of every screen copy and draws it again afterwards; buttons
// and windows being dragged read its state.
//
// The platform reports where its own pointer is, in frame coordinates (the screen's), and which
// buttons are held (mouse_platform_*). Each poll moves the drawn pointer by the difference, so
// that its hot spot stays exactly under the platform pointer whatever the window's scale.
#pragma once

#include <cstdint>

#include "platform/input_codes.h"
#include "wm/rect.h"

// Button state bits, as read after each poll.
constexpr int MOUSE_LEFT_PRESSED = 0x01;   // also repeated every 250 ms while held
constexpr int MOUSE_RIGHT_PRESSED = 0x02;
constexpr int MOUSE_LEFT_HELD = 0x04;
constexpr int MOUSE_RIGHT_HELD = 0x08;
constexpr int MOUSE_LEFT_RELEASED = 0x10;
constexpr int MOUSE_RIGHT_RELEASED = 0x20;
constexpr int MOUSE_PRESSED = MOUSE_LEFT_PRESSED | MOUSE_RIGHT_PRESSED;
constexpr int MOUSE_HELD = MOUSE_LEFT_HELD | MOUSE_RIGHT_HELD;
constexpr int MOUSE_RELEASED = MOUSE_LEFT_RELEASED | MOUSE_RIGHT_RELEASED;

// The raw buttons of mouse_apply and mouse_read_raw are POINTER_BUTTON_* bits
// (platform/input_codes.h); the middle button is not used.

constexpr uint32_t MOUSE_REPEAT_MS = 250;

// Starts the pointer: the default picture (8 x 8, hot spot (1, 1)), its top-left corner at the
// middle of the screen, hidden. Call after the video mode is open. 0, or -1 when the
// composition buffer cannot be allocated.
int mouse_init();
// Frees the composition buffer and stops an animation; the pointer counts as hidden.
void mouse_exit();

// Draws the pointer (composed over what the windows show) and clears the hidden flag.
void mouse_show();
// When shown: sets hidden and redraws the screen under the pointer's rectangle.
void mouse_hide();
// Draws the pointer again where it is, when shown (the window manager's redraw hook).
void mouse_draw();

// One reading of the platform's pointer: moves the drawn pointer to it and updates the button
// state. Nothing while hidden or frozen (then no button bits occur either).
void mouse_poll();
// Applies a movement and the raw buttons (POINTER_BUTTON_*): the button state bits, then the move
// (clamped so the hot spot stays on the screen). Nothing while hidden.
void mouse_apply(int32_t dx, int32_t dy, int raw_buttons);

// The picture: `pixels` (null for the default) of width x height with rows `pitch` bytes
// apart, hot spot (hot_x, hot_y) inside it, pixels of `transparent` not drawn. The pixels stay
// the caller's. Keeps the hot spot on the same screen point; stops an animation. 0, or -1 when
// a new composition buffer cannot be had (the old picture stays).
int mouse_set_shape(const uint8_t* pixels, int32_t width, int32_t height, int32_t pitch,
                    int32_t hot_x, int32_t hot_y, uint8_t transparent);
int mouse_get_shape(const uint8_t** pixels, int32_t* width, int32_t* height, int32_t* pitch,
                    int32_t* hot_x, int32_t* hot_y, uint8_t* transparent);
// An animated picture: `count` frames of width x height (pitch = width) one after the other in
// `frames` (the caller's), starting at `start`, the next shown each `delay` ms by an idle task.
// 0 or -1.
int mouse_set_animation(const uint8_t* frames, int32_t count, int32_t start, int32_t width,
                        int32_t height, int32_t hot_x, int32_t hot_y, uint8_t transparent,
                        uint32_t delay);
// 0 and the running animation, or -1 when none runs.
int mouse_get_animation(const uint8_t** frames, int32_t* count, int32_t* width, int32_t* height,
                        int32_t* hot_x, int32_t* hot_y, uint8_t* transparent, uint32_t* delay);

// The hot spot's screen position.
void mouse_position(int32_t* x, int32_t* y);
// Puts the hot spot at (x, y), clamped into the screen.
void mouse_set_position(int32_t x, int32_t y);
// The picture's screen rectangle (it may reach beyond the screen).
void mouse_rect(Rect* out);
// 1 when the picture's rectangle overlaps the given one (0 when not started).
int mouse_overlaps(int32_t left, int32_t top, int32_t right, int32_t bottom);
// 1 when the hot spot lies inside (edges included).
int mouse_in_rect(int32_t left, int32_t top, int32_t right, int32_t bottom);
int mouse_buttons();
int mouse_is_hidden();
int mouse_is_initialised();
void mouse_hot_spot(int32_t* hot_x, int32_t* hot_y);
// Changes the hot spot's offset in the picture, keeping the hot spot where it is.
void mouse_set_hot_spot(int32_t hot_x, int32_t hot_y);
// The platform pointer's position (frame coordinates) and raw buttons as last reported.
// The position is also accumulated into the pointer's unclipped position.
void mouse_read_raw(int32_t* x, int32_t* y, int* buttons);
void mouse_freeze();
void mouse_unfreeze();
int mouse_is_frozen();
// Accepted only when 0 < value < 2.0. The pointer follows the platform's absolute position,
// so the value is kept for callers that ask but scales nothing.
void mouse_set_sensitivity(double value);
double mouse_sensitivity();
// Milliseconds since the pointer last moved or had a button down, while started, shown and
// not frozen; else 0 (and idle tracking starts again).
uint32_t mouse_idle_time();
void mouse_reset_idle();

// ---- From the platform (the event loop's handler of display events) ------------------------

// The platform pointer is at (x, y) in frame coordinates.
void mouse_platform_move(int32_t x, int32_t y);
// The raw buttons held now (POINTER_BUTTON_*). Changes wait in a short queue and are taken one per
// poll, so that a press and release reported together still make a click.
void mouse_platform_buttons(int raw_buttons);
// Forgets held buttons and waiting changes (the program lost the foreground).
void mouse_platform_reset();
