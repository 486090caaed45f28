// The Windows display: the window class "TYV95 Class" and its one application window, the
// window procedure that turns the platform's messages into display events, and the backend
// table over the two presenters. DirectDraw's exclusive 640 x 480 x 8 mode is tried first; where
// it is refused (or /window asks for a window) a GDI window shows the frame scaled by a whole
// factor. Keys come from DirectInput (input_win32.cpp) or the key messages.
#include "platform/win32/display_win32.h"

#include <mmsystem.h>
#include <windowsx.h>

#include <cstring>

namespace {

const char CLASS_NAME[] = "TYV95 Class";

struct win32_state {
    HWND window;
    bool class_registered;
    const win32_presenter* presenter; // null while no frame is open
    int offset_x, offset_y, scale;    // where the frame lies in the client area
    bool pointer_visible;
    bool pointer_inside; // a leave notice has been asked for
    bool alt_left, alt_right;
    bool swallow_enter_release;
    char title[256];
};

win32_state g_win = {nullptr, false, nullptr, 0, 0, 1, true, false, false, false, false, ""};

int lock_state() {
    int locks = 0;
    if (GetKeyState(VK_NUMLOCK) & 1) locks |= LOCK_NUM;
    if (GetKeyState(VK_CAPITAL) & 1) locks |= LOCK_CAPS;
    if (GetKeyState(VK_SCROLL) & 1) locks |= LOCK_SCROLL;
    return locks;
}

void queue(int type, int code, int down, int x, int y) {
    display_report(type, code, down, x, y, timeGetTime());
}

// A client-area position in frame coordinates (display_queue_event keeps it inside).
void to_frame(LPARAM position, int* x, int* y) {
    int scale = g_win.scale > 0 ? g_win.scale : 1;
    int client_x = GET_X_LPARAM(position) - g_win.offset_x;
    int client_y = GET_Y_LPARAM(position) - g_win.offset_y;
    *x = client_x >= 0 ? client_x / scale : -1;
    *y = client_y >= 0 ? client_y / scale : -1;
}

void pointer_message(HWND window, UINT message, LPARAM position) {
    int x, y;
    to_frame(position, &x, &y);
    if (!g_win.pointer_inside) {
        TRACKMOUSEEVENT track = {sizeof track, TME_LEAVE, window, 0};
        TrackMouseEvent(&track);
        g_win.pointer_inside = true;
        queue(DISPLAY_EVENT_POINTER_FRAME, 0, 1, x, y);
    }
    int button = 0, down = 0;
    switch (message) {
    case WM_LBUTTONDOWN:
        button = POINTER_BUTTON_LEFT, down = 1;
        break;
    case WM_LBUTTONUP:
        button = POINTER_BUTTON_LEFT;
        break;
    case WM_RBUTTONDOWN:
        button = POINTER_BUTTON_RIGHT, down = 1;
        break;
    case WM_RBUTTONUP:
        button = POINTER_BUTTON_RIGHT;
        break;
    case WM_MBUTTONDOWN:
        button = POINTER_BUTTON_MIDDLE, down = 1;
        break;
    case WM_MBUTTONUP:
        button = POINTER_BUTTON_MIDDLE;
        break;
    default:
        break;
    }
    if (!button) {
        queue(DISPLAY_EVENT_POINTER_MOVE, 0, 0, x, y);
        return;
    }
    // While a button is held the window keeps the pointer, so that its release is seen.
    if (down) SetCapture(window);
    queue(DISPLAY_EVENT_POINTER_BUTTON, button, down, x, y);
    if (!down && !(GetKeyState(VK_LBUTTON) & 0x8000) && !(GetKeyState(VK_RBUTTON) & 0x8000) &&
        !(GetKeyState(VK_MBUTTON) & 0x8000))
        ReleaseCapture();
}

// A key message of the window, used when DirectInput does not read the keys: the scan code
// is in bits 16 to 23, the extended-key flag in bit 24, the previous state in bit 30.
void key_message(UINT message, LPARAM flags) {
    bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
    if (down && (flags & (1 << 30))) return; // the platform's own repeat
    int code = int((flags >> 16) & 0x7F);
    if (flags & (1 << 24)) code |= SCAN_EXTENDED;
    if (code) win32_key_event(code, down);
}

void toggle_full_screen();

LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM first, LPARAM second) {
    switch (message) {
    case WM_DESTROY:
        g_win.window = nullptr;
        return 0;
    case WM_CLOSE:
        // The close button must not end an installation half-way: the program decides.
        queue(DISPLAY_EVENT_CLOSE, 0, 0, 0, 0);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        // The frame is kept in memory: showing it again repairs whatever was drawn over it.
        if (GetUpdateRect(window, nullptr, FALSE)) display_mark_all_dirty();
        break;
    case WM_ACTIVATEAPP:
        win32_input_set_active(first ? 1 : 0);
        display_set_locks(lock_state());
        queue(DISPLAY_EVENT_ACTIVATE, 0, first ? 1 : 0, 0, 0);
        if (first) display_mark_all_dirty();
        return 0;
    case WM_SYSCOMMAND:
        // No screen saver and no monitor power-down while the installer runs.
        if ((first & 0xFFF0) == SC_SCREENSAVE || (first & 0xFFF0) == SC_MONITORPOWER) return 0;
        break;
    case WM_SETCURSOR:
        if (LOWORD(second) == HTCLIENT) {
            SetCursor(g_win.pointer_visible ? LoadCursor(nullptr, IDC_ARROW) : nullptr);
            return TRUE;
        }
        break;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
        pointer_message(window, message, second);
        return 0;
    case WM_MOUSELEAVE: {
        g_win.pointer_inside = false;
        POINT where;
        GetCursorPos(&where);
        ScreenToClient(window, &where);
        int x, y;
        to_frame(MAKELPARAM(where.x, where.y), &x, &y);
        queue(DISPLAY_EVENT_POINTER_FRAME, 0, 0, x, y);
        return 0;
    }
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
        // Without DirectInput the keys come this way. Either way none reaches the default
        // procedure: Alt and F10 would open the window menu, Alt+F4 close the window.
        if (!win32_input_direct()) key_message(message, second);
        return 0;
    case WM_SYSCHAR:
        return 0;
    case WM_SIZE:
        display_mark_all_dirty();
        break;
    default:
        break;
    }
    return DefWindowProcA(window, message, first, second);
}

bool register_class() {
    if (g_win.class_registered) return true;
    WNDCLASSA window_class = {};
    window_class.style = CS_HREDRAW | CS_VREDRAW;
    window_class.lpfnWndProc = window_procedure;
    window_class.hInstance = GetModuleHandleA(nullptr);
    window_class.hIcon = LoadIconA(window_class.hInstance, MAKEINTRESOURCEA(99));
    window_class.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    window_class.lpszClassName = CLASS_NAME;
    g_win.class_registered = RegisterClassA(&window_class) != 0;
    return g_win.class_registered;
}

// The window over the whole desktop, topmost, as the exclusive mode wants it.
bool create_window() {
    if (g_win.window) return true;
    g_win.window =
        CreateWindowExA(WS_EX_TOPMOST, CLASS_NAME, g_win.title, WS_POPUP | WS_VISIBLE | WS_SYSMENU,
                        0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), nullptr,
                        nullptr, GetModuleHandleA(nullptr), nullptr);
    if (!g_win.window) return false;
    UpdateWindow(g_win.window);
    SetFocus(g_win.window);
    return true;
}

// A console that was made for this program alone (it was started from the desktop, not from
// a command prompt) would stay behind the screen; it is let go.
void leave_own_console() {
    DWORD processes[2];
    if (GetConsoleWindow() && GetConsoleProcessList(processes, 2) == 1) FreeConsole();
}

void toggle_full_screen() {
    if (g_win.presenter != &win32_gdi_presenter) return;
    const display_frame* frame = display_current_frame();
    if (!frame) return;
    // Opening again lets the GDI presenter lay the window out in the other form.
    win32_gdi_presenter.close();
    LONG_PTR style = GetWindowLongPtrA(g_win.window, GWL_STYLE);
    SetWindowLongPtrA(g_win.window, GWL_STYLE, style ^ WS_CAPTION);
    if (win32_gdi_presenter.open(g_win.window, frame) != 0) g_win.presenter = nullptr;
    display_mark_all_dirty();
}

int win32_start() {
    if (!register_class()) return -1;
    return 0;
}

void win32_close() {
    if (g_win.presenter) g_win.presenter->close();
    g_win.presenter = nullptr;
    win32_input_stop();
    if (g_win.window) DestroyWindow(g_win.window);
    g_win.window = nullptr;
    g_win.pointer_inside = false;
}

void win32_stop() {
    win32_close();
    if (g_win.class_registered) UnregisterClassA(CLASS_NAME, GetModuleHandleA(nullptr));
    g_win.class_registered = false;
}

// SETUP_DISPLAY=gdi skips the exclusive mode.
bool exclusive_wanted() {
    if (display_select_flags() & DISPLAY_WINDOWED) return false;
    char choice[16] = "";
    GetEnvironmentVariableA("SETUP_DISPLAY", choice, sizeof choice);
    return lstrcmpiA(choice, "gdi") != 0;
}

int win32_open(const display_frame* frame) {
    if (!create_window()) return -1;
    g_win.presenter = nullptr;
    if (exclusive_wanted() && win32_ddraw_presenter.open(g_win.window, frame) == 0) {
        g_win.presenter = &win32_ddraw_presenter;
    } else {
        // Exclusive mode refused (or not wanted): a window that is not forced on top.
        SetWindowPos(g_win.window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        if (display_select_flags() & DISPLAY_WINDOWED) {
            LONG_PTR style = GetWindowLongPtrA(g_win.window, GWL_STYLE);
            SetWindowLongPtrA(g_win.window, GWL_STYLE, style | WS_CAPTION);
        }
        if (win32_gdi_presenter.open(g_win.window, frame) != 0) {
            DestroyWindow(g_win.window);
            g_win.window = nullptr;
            return -1;
        }
        g_win.presenter = &win32_gdi_presenter;
    }
    leave_own_console();
    win32_input_start(g_win.window);
    display_set_locks(lock_state());
    return 0;
}

void win32_show(const display_frame* frame) {
    if (g_win.presenter) g_win.presenter->show(frame);
}

void win32_pump() {
    win32_input_pump();
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

uint32_t win32_milliseconds() {
    return timeGetTime();
}

void win32_wait(uint32_t milliseconds) {
    Sleep(milliseconds);
}

// The message wait: the thread sleeps until a message (input, paint, a sent message) is in its
// queue, DirectInput has buffered keys (its notification event), or the time is up. Input
// already in the queue counts too (MWMO_INPUTAVAILABLE), not only input that is new since the
// last look.
int win32_wait_event(uint32_t milliseconds) {
    HANDLE handles[1];
    DWORD count = 0;
    if (HANDLE keys = win32_input_event()) handles[count++] = keys;
    DWORD result = MsgWaitForMultipleObjectsEx(count, count ? handles : nullptr, DWORD(milliseconds),
                                               QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    return result == WAIT_TIMEOUT || result == WAIT_FAILED ? 0 : 1;
}

void win32_set_title(const char* text) {
    lstrcpynA(g_win.title, text ? text : "", sizeof g_win.title);
    if (g_win.window) SetWindowTextA(g_win.window, g_win.title);
}

void win32_set_platform_pointer(int visible) {
    g_win.pointer_visible = visible != 0;
    if (!g_win.window) return;
    POINT where;
    GetCursorPos(&where);
    if (WindowFromPoint(where) == g_win.window)
        SetCursor(g_win.pointer_visible ? LoadCursor(nullptr, IDC_ARROW) : nullptr);
}

} // namespace

HWND win32_window() {
    return g_win.window;
}

void win32_set_view(int offset_x, int offset_y, int scale) {
    g_win.offset_x = offset_x;
    g_win.offset_y = offset_y;
    g_win.scale = scale > 0 ? scale : 1;
}

bool win32_full_screen() {
    return g_win.window && !(GetWindowLongPtrA(g_win.window, GWL_STYLE) & WS_CAPTION);
}

void win32_key_event(int code, bool down) {
    display_set_locks(lock_state());
    if (code == SCAN_LALT) g_win.alt_left = down;
    if (code == SCAN_RALT) g_win.alt_right = down;
    if (code == SCAN_ENTER) {
        // Alt+Enter belongs to the display; neither its press nor its release reaches the program.
        if (down && (g_win.alt_left || g_win.alt_right) &&
            g_win.presenter == &win32_gdi_presenter) {
            toggle_full_screen();
            g_win.swallow_enter_release = true;
            return;
        }
        if (!down && g_win.swallow_enter_release) {
            g_win.swallow_enter_release = false;
            return;
        }
    }
    queue(DISPLAY_EVENT_KEY, code, down ? 1 : 0, 0, 0);
}

// A person works it with the keyboard and the pointer; the clock is the host's.
const display_backend display_screen_backend = {
    {.virtual_clock = false, .person_input = true},
    win32_start,     win32_stop,         win32_open, win32_close,      win32_show,
    win32_pump,      win32_milliseconds, win32_wait, win32_wait_event, win32_set_title,
    win32_set_platform_pointer,
};
