// The Windows display on a real desktop (Wine on a virtual X display in the test run): the
// frame reaches the window with its palette, and the window's messages become display events.
// Also the PNG writer of the Windows build, whose files are read back here byte by byte.
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "host_win32_fixture.h"
#include "platform/display.h"
#include "platform/png_write.h"
#include "platform/win32/display_win32.h"

namespace {

class WinDisplay : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!getenv("DISPLAY")) GTEST_SKIP() << "no desktop to show a window on";
        // The window's pixels are read back through GDI, and keys are posted as messages.
        SetEnvironmentVariableA("SETUP_DISPLAY", "gdi");
        SetEnvironmentVariableA("SETUP_KEYBOARD", "messages");
        display_select(DISPLAY_SDL, 0);
        ASSERT_EQ(display_start(), 0);
        ASSERT_EQ(display_open(640, 480, 8), 0);
        window = FindWindowA("TYV95 Class", nullptr);
        ASSERT_NE(window, nullptr);
        RECT client;
        GetClientRect(window, &client);
        scale = client.right / 640 < client.bottom / 480 ? client.right / 640 : client.bottom / 480;
        offset_x = (client.right - 640 * scale) / 2;
        offset_y = (client.bottom - 480 * scale) / 2;
        drain();
    }
    void TearDown() override {
        display_stop();
        SetEnvironmentVariableA("SETUP_DISPLAY", nullptr);
        SetEnvironmentVariableA("SETUP_KEYBOARD", nullptr);
    }

    // Pumps until the platform has nothing more to say; returns what arrived.
    std::vector<display_event> drain() {
        std::vector<display_event> events;
        for (int pass = 0; pass < 5; pass++) {
            display_pump();
            display_event event;
            while (display_next_event(&event))
                events.push_back(event);
            Sleep(10);
        }
        return events;
    }

    LPARAM client_point(int x, int y) const {
        return MAKELPARAM(offset_x + x * scale + scale / 2, offset_y + y * scale + scale / 2);
    }

    HWND window = nullptr;
    int scale = 1, offset_x = 0, offset_y = 0;
};

const display_event* find(const std::vector<display_event>& events, int type) {
    for (const display_event& event : events)
        if (event.type == type) return &event;
    return nullptr;
}

} // namespace

TEST_F(WinDisplay, TheFrameReachesTheWindowInItsPaletteColours) {
    std::vector<uint8_t> pixels(640 * 480, 0);
    for (int x = 100; x < 200; x++)
        pixels[240 * 640 + x] = 9;
    display_copy(pixels.data(), 640, 0, 0, 640, 480);
    uint8_t palette[768] = {};
    palette[9 * 3 + 0] = 63; // entry 9 pure red, entry 0 black
    display_set_palette(palette, 0, 256);
    display_present();
    HDC context = GetDC(window);
    COLORREF red = GetPixel(context, offset_x + 150 * scale, offset_y + 240 * scale);
    COLORREF black = GetPixel(context, offset_x + 50 * scale, offset_y + 100 * scale);
    ReleaseDC(window, context);
    EXPECT_EQ(red, RGB(255, 0, 0));
    EXPECT_EQ(black, RGB(0, 0, 0));
    // A palette change alone shows every pixel again in the new colour.
    palette[9 * 3 + 0] = 0;
    palette[9 * 3 + 2] = 63;
    display_set_palette(palette, 0, 256);
    display_present();
    context = GetDC(window);
    COLORREF blue = GetPixel(context, offset_x + 150 * scale, offset_y + 240 * scale);
    ReleaseDC(window, context);
    EXPECT_EQ(blue, RGB(0, 0, 255));
}

TEST_F(WinDisplay, KeyMessagesBecomeScanCodesWithoutThePlatformsRepeats) {
    // A: scan code 0x1E; Right: 0x4D with the extended flag, reported as 0xCD.
    PostMessageA(window, WM_KEYDOWN, 'A', 0x001E0001);
    PostMessageA(window, WM_KEYDOWN, 'A', 0x401E0001); // a repeat: previously down
    PostMessageA(window, WM_KEYUP, 'A', 0xC01E0001);
    PostMessageA(window, WM_KEYDOWN, VK_RIGHT, 0x014D0001);
    std::vector<display_event> events = drain();
    std::vector<std::pair<int, int>> keys;
    for (const display_event& event : events)
        if (event.type == DISPLAY_EVENT_KEY) keys.push_back({event.code, event.down});
    EXPECT_EQ(keys, (std::vector<std::pair<int, int>>{{0x1E, 1}, {0x1E, 0}, {0xCD, 1}}));
}

TEST_F(WinDisplay, ThePointerIsReportedInFrameCoordinatesAndClosingIsAskedNotDone) {
    PostMessageA(window, WM_MOUSEMOVE, 0, client_point(320, 200));
    PostMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, client_point(321, 201));
    PostMessageA(window, WM_LBUTTONUP, 0, client_point(321, 201));
    PostMessageA(window, WM_CLOSE, 0, 0);
    std::vector<display_event> events = drain();
    const display_event* button = find(events, DISPLAY_EVENT_POINTER_BUTTON);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->code, POINTER_BUTTON_LEFT);
    EXPECT_EQ(button->down, 1);
    EXPECT_EQ(button->x, 321);
    EXPECT_EQ(button->y, 201);
    EXPECT_EQ(button->buttons, POINTER_BUTTON_LEFT);
    EXPECT_NE(find(events, DISPLAY_EVENT_CLOSE), nullptr);
    EXPECT_TRUE(IsWindow(window));
}

DWORD WINAPI post_key_later(LPVOID window) {
    Sleep(200);
    PostMessageA(static_cast<HWND>(window), WM_KEYDOWN, 'B', 0x00300001);
    return 0;
}

// The message wait: a message in the queue ends it at once (and stays for the pump), one
// posted from another thread meanwhile ends it, and without one it gives up when the time is
// over. The wall clock is only held to generous bounds.
TEST_F(WinDisplay, TheMessageWaitEndsWhenAMessageComesOrTheTimeIsOver) {
    DWORD start = GetTickCount();
    display_wait_event(100);
    EXPECT_LT(GetTickCount() - start, 5000u);
    drain();
    PostMessageA(window, WM_KEYDOWN, 'A', 0x001E0001);
    EXPECT_EQ(display_wait_event(5000), 1);
    std::vector<display_event> events = drain();
    ASSERT_NE(find(events, DISPLAY_EVENT_KEY), nullptr);
    EXPECT_EQ(find(events, DISPLAY_EVENT_KEY)->code, 0x1E);
    HANDLE thread = CreateThread(nullptr, 0, post_key_later, window, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    start = GetTickCount();
    EXPECT_EQ(display_wait_event(20000), 1);
    EXPECT_LT(GetTickCount() - start, 10000u);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    events = drain();
    ASSERT_NE(find(events, DISPLAY_EVENT_KEY), nullptr);
    EXPECT_EQ(find(events, DISPLAY_EVENT_KEY)->code, 0x30);
}

TEST_F(WinHost, PngFilesHoldTheRowsAndThePaletteUncompressed) {
    const int width = 5, height = 3;
    uint8_t pixels[height][8];
    for (int y = 0; y < height; y++)
        for (int x = 0; x < 8; x++)
            pixels[y][x] = uint8_t(y * 16 + x);
    uint8_t palette[768];
    for (int i = 0; i < 768; i++)
        palette[i] = uint8_t(i % 64);
    std::string file = path("shot.png");
    ASSERT_EQ(png_write_indexed(file.c_str(), width, height, &pixels[0][0], 8, palette), 0);
    std::string bytes = read_file(file);
    ASSERT_GT(bytes.size(), 8u);
    EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    auto u32 = [&](size_t at) {
        return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
               uint32_t(uint8_t(bytes[at + 2])) << 8 | uint8_t(bytes[at + 3]);
    };
    std::string types, image;
    for (size_t at = 8; at + 12 <= bytes.size();) {
        uint32_t length = u32(at);
        std::string type = bytes.substr(at + 4, 4);
        types += type + " ";
        // Each chunk's check value covers its type and data.
        uint32_t crc = 0xFFFFFFFFu;
        for (size_t i = at + 4; i < at + 8 + length; i++) {
            crc ^= uint8_t(bytes[i]);
            for (int k = 0; k < 8; k++)
                crc = crc & 1 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
        }
        EXPECT_EQ(crc ^ 0xFFFFFFFFu, u32(at + 8 + length)) << type;
        if (type == "PLTE") {
            EXPECT_EQ(uint8_t(bytes[at + 8 + 3 * 1 + 0]), uint8_t(3 << 2 | 3 >> 4));
        }
        if (type == "IDAT") image = bytes.substr(at + 8, length);
        at += 12 + length;
    }
    EXPECT_EQ(types, "IHDR PLTE IDAT IEND ");
    // zlib header, one final stored block of height x (1 + width) bytes, then the rows.
    ASSERT_EQ(image.size(), 2u + 5u + height * (1 + width) + 4u);
    EXPECT_EQ(uint8_t(image[2]), 1);
    for (int y = 0; y < height; y++) {
        EXPECT_EQ(image[7 + y * (1 + width)], 0) << "filter byte of row " << y;
        for (int x = 0; x < width; x++)
            EXPECT_EQ(uint8_t(image[7 + y * (1 + width) + 1 + x]), pixels[y][x]);
    }
    EXPECT_EQ(png_write_indexed(file.c_str(), 0, 1, &pixels[0][0], 8, palette), -1);
}

// The display a player gets without choosing one: DirectDraw's exclusive full-screen mode at
// 640 x 480 in 256 colours, and the keyboard read through DirectInput, whose keys come from the
// system's input rather than the window's messages. Wine provides both on the X display.
class WinDefaultDisplay : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!getenv("DISPLAY")) GTEST_SKIP() << "no desktop to show a window on";
        DEVMODEA mode = {};
        mode.dmSize = sizeof mode;
        ASSERT_TRUE(EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode));
        desktop_bits = mode.dmBitsPerPel;
        display_select(DISPLAY_SDL, 0);
        ASSERT_EQ(display_start(), 0);
        ASSERT_EQ(display_open(640, 480, 8), 0);
        window = FindWindowA("TYV95 Class", nullptr);
        ASSERT_NE(window, nullptr);
        SetForegroundWindow(window);
        keys(); // what the opening reported
    }
    void TearDown() override { display_stop(); }

    // The keys that arrived, as (scan code, down), after the platform has nothing more to say.
    std::vector<std::pair<int, int>> keys() {
        std::vector<std::pair<int, int>> keys;
        for (int pass = 0; pass < 20; pass++) {
            display_pump();
            display_event event;
            while (display_next_event(&event))
                if (event.type == DISPLAY_EVENT_KEY) keys.push_back({event.code, event.down});
            Sleep(10);
        }
        return keys;
    }

    DWORD desktop_bits = 0;
    HWND window = nullptr;
};

TEST_F(WinDefaultDisplay, IsExclusiveFullScreenWithDirectInputKeys) {
    DEVMODEA mode = {};
    mode.dmSize = sizeof mode;
    ASSERT_TRUE(EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode));
    EXPECT_EQ(mode.dmPelsWidth, 640u);
    EXPECT_EQ(mode.dmPelsHeight, 480u);
    EXPECT_EQ(mode.dmBitsPerPel, 8u);
    EXPECT_TRUE(win32_full_screen());
    ASSERT_TRUE(win32_input_direct());

    // The frame fills the screen in its palette's colours.
    std::vector<uint8_t> pixels(640 * 480, 0);
    for (int x = 100; x < 200; x++)
        pixels[240 * 640 + x] = 9;
    display_copy(pixels.data(), 640, 0, 0, 640, 480);
    uint8_t palette[768] = {};
    palette[9 * 3 + 0] = 63; // entry 9 pure red, entry 0 black
    display_set_palette(palette, 0, 256);
    display_present();
    // The system shows the primary surface a moment later.
    HDC screen = GetDC(nullptr);
    for (int i = 0; i < 500 && GetPixel(screen, 150, 240) != RGB(255, 0, 0); i++) {
        display_pump();
        Sleep(10);
    }
    EXPECT_EQ(GetPixel(screen, 150, 240), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(screen, 150, 241), RGB(0, 0, 0));
    ReleaseDC(nullptr, screen);

    // A key pressed on the keyboard arrives; one only posted to the window does not.
    INPUT press[2] = {};
    for (INPUT& input : press) {
        input.type = INPUT_KEYBOARD;
        input.ki.wScan = 0x1E; // A
        input.ki.dwFlags = KEYEVENTF_SCANCODE;
    }
    press[1].ki.dwFlags |= KEYEVENTF_KEYUP;
    ASSERT_EQ(SendInput(2, press, sizeof(INPUT)), 2u);
    PostMessageA(window, WM_KEYDOWN, 'B', 0x00300001);
    EXPECT_EQ(keys(), (std::vector<std::pair<int, int>>{{0x1E, 1}, {0x1E, 0}}));

    // Closing gives the desktop its own mode back.
    display_stop();
    ASSERT_TRUE(EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode));
    EXPECT_EQ(mode.dmBitsPerPel, desktop_bits);
}
