// What the parts of the Windows display share: the application window and how the frame sits
// in it, the two ways of presenting the frame (DirectDraw's exclusive mode, a GDI window), and
// the keyboard input (DirectInput, the keyboard hook, the multimedia timer). Used only inside
// platform/win32/.
#pragma once

#include <windows.h>

#include "platform/display_internal.h"

// One way of putting the frame on the screen.
struct win32_presenter {
    const char* name;
    // Takes over the window for a frame of this size: 0, or -1 when the platform refuses.
    int (*open)(HWND window, const display_frame* frame);
    void (*close)();
    // Shows the frame's dirty rows (or everything).
    void (*show)(const display_frame* frame);
};

extern const win32_presenter win32_ddraw_presenter;
extern const win32_presenter win32_gdi_presenter;

// The application window (null until the first open).
HWND win32_window();
// Where the frame lies in the window's client area: client = offset + frame x scale. Set by
// the presenter; the pointer's positions are converted back through it.
void win32_set_view(int offset_x, int offset_y, int scale);
// Whether the window shows the frame in full screen (exclusive or on the desktop) rather than
// in a window of its own.
bool win32_full_screen();

// Keyboard input. Start after the window exists: DirectInput's keyboard (buffered, read in
// win32_input_pump) when the platform offers it, else the window's key messages; the timer
// resolution is raised to its finest. Stop gives everything back.
int win32_input_start(HWND window);
void win32_input_stop();
// Foreground on (1) or off (0): the keyboard hook and the DirectInput keyboard follow it.
void win32_input_set_active(int active);
// Reads the keys DirectInput buffered since the last call and reports them.
void win32_input_pump();
// Whether DirectInput reads the keys (the window's key messages are then swallowed by the hook).
bool win32_input_direct();
// The event DirectInput sets when it has buffered keys, for the message wait; null without
// DirectInput.
HANDLE win32_input_event();

// Reports a key (DirectInput key number: the set-1 scan code, plus 0x80 for extended keys)
// going down or up, from either source. Alt+Enter switches between full screen and a window
// where the presenter allows it and never reaches the program.
void win32_key_event(int code, bool down);
