// Keyboard input of the Windows display: the DirectInput (version 3) keyboard, read buffered in
// the message pump while the program is in the foreground, the thread's keyboard hook that
// keeps keys away from the window meanwhile (system combinations excepted), and the finest
// multimedia timer resolution. Where DirectInput is not to be had, the window's key messages
// carry the scan codes instead and no hook is set.
#define DIRECTINPUT_VERSION 0x0300
#include "platform/win32/display_win32.h"

#include <dinput.h>
#include <mmsystem.h>

namespace {

constexpr DWORD KEY_BUFFER = 32;

struct input_state {
    IDirectInputA* direct;
    IDirectInputDeviceA* keyboard;
    HANDLE keys_buffered; // set by DirectInput when keys arrive (the message wait watches it)
    HHOOK hook;
    UINT timer_period; // 0 when the resolution was not changed
    bool active;
};

input_state g_input = {};

// Keeps keys from the window while DirectInput reads them: system combinations that must work
// (Ctrl+Alt+Delete, Ctrl+Esc, Alt+Tab) and the lock keys go on, everything else is swallowed,
// which also keeps Alt+F4 and the window menu's keys from the program.
LRESULT CALLBACK keyboard_hook(int code, WPARAM key, LPARAM flags) {
    if (code < 0) return CallNextHookEx(g_input.hook, code, key, flags);
    bool alt = (flags & (1 << 29)) != 0;
    bool ctrl = (GetAsyncKeyState(VK_CONTROL) & 0x8000) != 0;
    if ((key == VK_DELETE && alt && ctrl) || (key == VK_ESCAPE && ctrl) || (key == VK_TAB && alt))
        return 0;
    if (key == VK_NUMLOCK || key == VK_CAPITAL || key == VK_SCROLL)
        return CallNextHookEx(g_input.hook, code, key, flags);
    return 1;
}

void release_direct_input() {
    if (g_input.keyboard) {
        g_input.keyboard->Unacquire();
        g_input.keyboard->SetEventNotification(nullptr);
        g_input.keyboard->Release();
        g_input.keyboard = nullptr;
    }
    if (g_input.keys_buffered) {
        CloseHandle(g_input.keys_buffered);
        g_input.keys_buffered = nullptr;
    }
    if (g_input.direct) {
        g_input.direct->Release();
        g_input.direct = nullptr;
    }
}

// The system keyboard, non-exclusive and in the foreground only, buffered for 32 key events,
// with an event that DirectInput sets when keys arrive, so that the message wait wakes for them.
bool start_direct_input(HWND window) {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    if (FAILED(DirectInputCreateA(instance, 0x0300, &g_input.direct, nullptr))) return false;
    DIPROPDWORD buffer = {};
    buffer.diph.dwSize = sizeof buffer;
    buffer.diph.dwHeaderSize = sizeof buffer.diph;
    buffer.diph.dwHow = DIPH_DEVICE;
    buffer.dwData = KEY_BUFFER;
    bool ok =
        SUCCEEDED(g_input.direct->CreateDevice(GUID_SysKeyboard, &g_input.keyboard, nullptr)) &&
        SUCCEEDED(g_input.keyboard->SetDataFormat(&c_dfDIKeyboard)) &&
        SUCCEEDED(
            g_input.keyboard->SetCooperativeLevel(window, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND)) &&
        SUCCEEDED(g_input.keyboard->SetProperty(DIPROP_BUFFERSIZE, &buffer.diph));
    if (ok) {
        g_input.keys_buffered = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        ok = g_input.keys_buffered &&
             SUCCEEDED(g_input.keyboard->SetEventNotification(g_input.keys_buffered));
    }
    if (!ok) release_direct_input();
    return ok;
}

void set_timer_resolution() {
    TIMECAPS caps;
    if (timeGetDevCaps(&caps, sizeof caps) != TIMERR_NOERROR) return;
    UINT period = caps.wPeriodMin < 1 ? 1 : caps.wPeriodMin;
    if (period > caps.wPeriodMax) period = caps.wPeriodMax;
    if (timeBeginPeriod(period) == TIMERR_NOERROR) g_input.timer_period = period;
}

} // namespace

int win32_input_start(HWND window) {
    // SETUP_KEYBOARD=messages takes the window's key messages even where DirectInput works.
    char choice[16] = "";
    GetEnvironmentVariableA("SETUP_KEYBOARD", choice, sizeof choice);
    if (lstrcmpiA(choice, "messages") != 0) start_direct_input(window);
    set_timer_resolution();
    g_input.active = false;
    win32_input_set_active(1);
    return 0;
}

void win32_input_stop() {
    win32_input_set_active(0);
    release_direct_input();
    if (g_input.timer_period) timeEndPeriod(g_input.timer_period);
    g_input.timer_period = 0;
}

void win32_input_set_active(int active) {
    if (active == g_input.active) return;
    g_input.active = active != 0;
    if (!g_input.keyboard) return;
    if (active) {
        g_input.keyboard->Acquire();
        g_input.hook = SetWindowsHookExA(WH_KEYBOARD, keyboard_hook, nullptr, GetCurrentThreadId());
    } else {
        if (g_input.hook) UnhookWindowsHookEx(g_input.hook);
        g_input.hook = nullptr;
        g_input.keyboard->Unacquire();
    }
}

bool win32_input_direct() {
    return g_input.keyboard != nullptr;
}

HANDLE win32_input_event() {
    return g_input.keyboard && g_input.active ? g_input.keys_buffered : nullptr;
}

void win32_input_pump() {
    if (!g_input.keyboard || !g_input.active) return;
    for (;;) {
        DIDEVICEOBJECTDATA records[KEY_BUFFER];
        DWORD count = KEY_BUFFER;
        HRESULT result = g_input.keyboard->GetDeviceData(sizeof records[0], records, &count, 0);
        if (result == DIERR_INPUTLOST || result == DIERR_NOTACQUIRED) {
            // Taken away by the system meanwhile: acquired again, read at the next pass.
            g_input.keyboard->Acquire();
            return;
        }
        if (FAILED(result)) return;
        for (DWORD i = 0; i < count; i++)
            win32_key_event(int(records[i].dwOfs & 0xFF), (records[i].dwData & 0x80) != 0);
        if (count < KEY_BUFFER) return;
    }
}
