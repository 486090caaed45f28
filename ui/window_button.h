// Managed buttons: named buttons of the current managed window, each wrapping one button of
// the window library, owning its pictures and routing the button's events to one procedure
// of the screen with a value the screen chose. The install panel and the completion screen
// create their buttons here ("Next", "Exit", "OK", the list arrows).
#pragma once

#include <cstdint>

// The caller supplies the pictures: both start cleared to 0 (and the button ignores the
// pointer) until button_set_pictures; without it the button gets a bevelled face.
constexpr int32_t BUTTON_OWN_PICTURES = 0x20;
// Button names are held in 32 bytes: 31 characters are significant.
constexpr int BUTTON_NAME_SIZE = 32;

// Events passed to a screen procedure.
constexpr int BUTTON_PRESSED = 0;
constexpr int BUTTON_RELEASED = 1;
constexpr int BUTTON_ENTERED = 2;
constexpr int BUTTON_LEFT = 3;

// A screen procedure: (the value given to button_set_proc, one of the events above).
typedef void (*button_proc)(int32_t value, int32_t event);

struct managed_button {
    int32_t id;  // the window library's button id
    int32_t width, height;
    int32_t x, y;
    int32_t flags;
    char name[BUTTON_NAME_SIZE];
    uint8_t* down;   // width × height, owned
    uint8_t* up;     // width × height, owned
    uint8_t* hover;  // width × height or null, owned
    button_proc proc;
    int32_t value;
};

// Creates the button `name` at (x, y) of the current managed window; a button of the same
// name there is replaced in place. 1; 0 when no window is current or the window library
// refused the rectangle (it must lie inside the window).
int button_create(const char* name, int32_t x, int32_t y, int32_t width, int32_t height,
                  int32_t flags);
// Scales each source that is not null (source_width × source_height, rows `pitch` apart) into
// the matching picture, renews the hit mask of a BUTTON_OWN_PICTURES button from the up
// picture (pixels of value 0 are outside the button) and repaints. 1, or 0 when no button has
// the name.
int button_set_pictures(const char* name, const uint8_t* down, const uint8_t* up,
                        const uint8_t* hover, int32_t source_width, int32_t source_height,
                        int32_t pitch);
// Stores the procedure and its value. 1, or 0 when no button has the name.
int button_set_proc(const char* name, button_proc proc, int32_t value);
// Writes `text` centred on both pictures in the text font and colour (text_color and
// text_flags_get), the label on the down picture 2 pixels right of and below the one on the
// up picture. 1, or 0 when no button has the name.
int button_set_label(const char* name, const char* text);
// The same with the offsets of both labels from the centred place given.
int button_set_label_at(const char* name, const char* text, int32_t down_dx, int32_t down_dy,
                        int32_t up_dx, int32_t up_dy);
// The window library's button id of the named button, or -1.
int button_find(const char* name);
// The record of the named button in the current window, or null (tests, screens that look).
const managed_button* button_record(const char* name);
// Runs the procedure of the button with the window library's id `id` with `event`.
void button_event(int32_t id, int32_t event);
