// Video output and the application shell on the headless display: the mode table, screen
// copies and their redirection, palette operations, and the window procedure's answers to
// repaint, activation and close events; the shell's start-up refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/display_headless.h"
#include "platform/host.h"
#include "tests/wm/screen_fixture.h"
#include "wm/shell.h"
#include "wm/video.h"
#include "wm/wm_hooks.h"
#include "wm/wm.h"

namespace {

// Each test starts on the headless display with the shell active. TearDown removes the palette
// hook and closes the video, so the next test starts with no mode set.
struct Video : ::testing::Test {
    void SetUp() override {
        display_select(DISPLAY_HEADLESS, 0);
        shell_set_active(1);
    }
    void TearDown() override {
        video_set_palette_hook(nullptr);
        video_close();
    }
};

int g_hook_calls = 0;

} // namespace

// Modes 2, 4, 6, 8 and 10 fail without changing the display (it stays DISPLAY_AUTO) and leave the
// video closed, though the table still lists their sizes, such as 640 x 240 for mode 2.
TEST_F(Video, ModesThatAreNotOfferedFailWithoutTouchingTheDisplay) {
    for (int mode : {2, 4, 6, 8, 10}) {
        EXPECT_EQ(video_modes[mode].set_up(), -1) << mode;
        EXPECT_EQ(display_running(), DISPLAY_AUTO) << mode;
        EXPECT_EQ(video_is_open(), 0);
    }
    EXPECT_EQ(video_modes[2].width, 640);
    EXPECT_EQ(video_modes[2].height, 240);
    EXPECT_EQ(video_set_mode(640, 480, 16), -1) << "the 16-bit emulation is not built";
    EXPECT_EQ(display_running(), DISPLAY_AUTO);
}

// The copy takes the 2 x 2 block at (1, 1) of a source 4 pixels wide and places it at (100, 200).
// Source index 1 * 4 + 1 = 5 holds 6, and index 2 * 4 + 2 = 10 holds 11. While the shell is
// inactive, the copy to (0, 0) is dropped and the pixel stays 0.
TEST_F(Video, CopiesReachTheScreenOnlyWhileActive) {
    ASSERT_EQ(video_modes[VIDEO_MODE_640X480].set_up(), 0);
    Rect screen = video_screen_rect();
    EXPECT_EQ(screen.right, 639);
    EXPECT_EQ(screen.bottom, 479);
    EXPECT_EQ(video_blit_keyed(), nullptr);
    uint8_t source[4 * 3] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    video_blit(source, 4, 3, 1, 1, 2, 2, 100, 200);
    const uint8_t* frame = display_headless_frame();
    EXPECT_EQ(frame[200 * 640 + 100], 6);
    EXPECT_EQ(frame[201 * 640 + 101], 11);
    shell_set_active(0);
    video_blit(source, 4, 3, 0, 0, 1, 1, 0, 0);
    EXPECT_EQ(frame[0], 0) << "dropped while in the background";
    shell_set_active(1);
}

// video_set_blit takes a plain function, so the lambda cannot capture, and it counts through a
// static. Passing nullptr restores the normal copy to the frame.
TEST_F(Video, TheScreenCopyCanBeRedirectedAndRestored) {
    ASSERT_EQ(video_modes[VIDEO_MODE_640X480].set_up(), 0);
    static int redirected;
    redirected = 0;
    video_set_blit([](const uint8_t*, int, int, int, int, int, int, int, int) { redirected++; }, nullptr);
    uint8_t pixel = 9;
    video_blit(&pixel, 1, 1, 0, 0, 1, 1, 0, 0);
    EXPECT_EQ(redirected, 1);
    EXPECT_EQ(display_headless_frame()[0], 0);
    video_set_blit(nullptr, nullptr);
    video_blit(&pixel, 1, 1, 0, 0, 1, 1, 0, 0);
    EXPECT_EQ(display_headless_frame()[0], 9);
}

// Each palette call invokes the hook once, whether it sets one entry or a range. The range starts
// at 254 with 2 entries, so entry 255 gets (4, 5, 6). palette[21] is the red of entry 7 (3 * 7).
// Both values survive switching to mode 7. Index 256 is out of range, and after video_close both
// the table and every entry are unavailable.
TEST_F(Video, PaletteOperationsCallTheHookAndSurviveAReopen) {
    ASSERT_EQ(video_modes[VIDEO_MODE_640X480].set_up(), 0);
    g_hook_calls = 0;
    video_set_palette_hook([] { g_hook_calls++; });
    video_set_palette_entry(7, 63, 32, 1);
    uint8_t range[6] = {1, 2, 3, 4, 5, 6};
    video_set_palette_range(range, 254, 2);
    EXPECT_EQ(g_hook_calls, 2);
    int r, g, b;
    ASSERT_EQ(video_get_palette_entry(7, &r, &g, &b), 0);
    EXPECT_EQ(r, 63);
    EXPECT_EQ(g, 32);
    EXPECT_EQ(b, 1);
    ASSERT_EQ(video_modes[7].set_up(), 0);  // 800 x 600
    EXPECT_EQ(video_screen_width(), 800);
    const uint8_t* palette = video_get_palette();
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(palette[21], 63);
    EXPECT_EQ(palette[3 * 255 + 2], 6);
    EXPECT_EQ(video_get_palette_entry(256, &r, &g, &b), -1);
    video_close();
    EXPECT_EQ(video_get_palette(), nullptr);
    EXPECT_EQ(video_get_palette_entry(0, &r, &g, &b), -1);
}

namespace {

// Installing empty wm_hooks keeps the test's handlers from being replaced. The handlers are
// captureless lambdas, so they record into static vectors. TearDown removes the handlers and
// restores the active state before ScreenTest::TearDown runs wm_exit; the hooks are reset only
// after that.
struct Shell : ScreenTest {
    static std::vector<display_event> received;
    static std::vector<int> activations;
    void SetUp() override {
        ScreenTest::SetUp();
        // The shell alone: no event loop takes the handlers over.
        static const wm_hooks NONE = {};
        wm_set_hooks(&NONE);
        received.clear();
        activations.clear();
        shell_set_input_handler([](const display_event* event) { received.push_back(*event); });
        shell_set_activate_handler([](int active) { activations.push_back(active); });
    }
    void TearDown() override {
        shell_set_input_handler(nullptr);
        shell_set_activate_handler(nullptr);
        shell_set_active(1);
        ScreenTest::TearDown();
        wm_set_hooks(nullptr);
    }
    // Pushes an event with only its type and down flag set, so the rest of the event is zero.
    static void push(int type, int down = 0) {
        display_event event = {};
        event.type = type;
        event.down = down;
        display_headless_push(&event);
    }
};
std::vector<display_event> Shell::received;
std::vector<int> Shell::activations;

} // namespace

// A close request reaches the input handler as scan code 0x01 pressed and then released, and the
// window manager stays initialised.
TEST_F(Shell, CloseArrivesAsEscapeNotAsAnExit) {
    ASSERT_EQ(start(0), WM_OK);
    push(DISPLAY_EVENT_CLOSE);
    shell_pump_messages();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].type, DISPLAY_EVENT_KEY);
    EXPECT_EQ(received[0].code, 0x01);
    EXPECT_EQ(received[0].down, 1);
    EXPECT_EQ(received[1].code, 0x01);
    EXPECT_EQ(received[1].down, 0);
    EXPECT_EQ(wm_is_initialised(), 1);
}

// While inactive, the refill to 34 does not reach the screen, so (20, 20) keeps 33. Reactivation
// repaints everything to show 34, and the activate handler sees 0 and then 1.
TEST_F(Shell, ReturningToTheForegroundRepaintsEverything) {
    ASSERT_EQ(start(0), WM_OK);
    int id = wm_create(10, 10, 100, 100, 33, 0);
    wm_draw(id);
    push(DISPLAY_EVENT_ACTIVATE, 0);
    shell_pump_messages();
    EXPECT_EQ(shell_is_active(), 0);
    wm_fill(id, 0, 0, 100, 100, 34);
    wm_draw(id);
    EXPECT_EQ(display_headless_frame()[20 * 640 + 20], 33) << "no copies in the background";
    push(DISPLAY_EVENT_ACTIVATE, 1);
    shell_pump_messages();
    EXPECT_EQ(shell_is_active(), 1);
    EXPECT_EQ(display_headless_frame()[20 * 640 + 20], 34);
    EXPECT_EQ(activations, (std::vector<int>{0, 1}));
}

// The junk bypasses the window manager and lands at (300, 300)..(303, 303). The repaint of (298,
// 298)..(310, 310) restores the window's colour 50 there. Only the key and pointer events reach
// the input handler, in the order they were pushed.
TEST_F(Shell, RepaintRedrawsTheRectangleAndInputGoesToTheInputLayer) {
    ASSERT_EQ(start(0), WM_OK);
    int id = wm_create(0, 0, 640, 480, 50, 0);
    wm_draw(id);
    uint8_t junk[16];
    memset(junk, 99, sizeof junk);
    display_copy(junk, 4, 300, 300, 4, 4);
    display_event repaint = {};
    repaint.type = DISPLAY_EVENT_REPAINT;
    repaint.left = repaint.top = 298;
    repaint.right = repaint.bottom = 310;
    display_headless_push(&repaint);
    push(DISPLAY_EVENT_KEY, 1);
    push(DISPLAY_EVENT_POINTER_MOVE);
    shell_pump_messages();
    EXPECT_EQ(display_headless_frame()[301 * 640 + 301], 50);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].type, DISPLAY_EVENT_KEY);
    EXPECT_EQ(received[1].type, DISPLAY_EVENT_POINTER_MOVE);
}

// Win32s and NT 3.51 are refused. NT 4, Windows 95 and an unknown platform number (7) are
// accepted.
TEST(ShellEntry, VersionsBeforeWindows95AndNt4AreRefused) {
    host_version win32s = {HOST_PLATFORM_WIN32S, 3, 11, 0};
    host_version nt351 = {HOST_PLATFORM_NT, 3, 51, 1057};
    host_version nt4 = {HOST_PLATFORM_NT, 4, 0, 1381};
    host_version win95 = {HOST_PLATFORM_WINDOWS, 4, 0, 950};
    host_version other = {7, 1, 0, 0};
    EXPECT_EQ(shell_version_accepted(&win32s), 0);
    EXPECT_EQ(shell_version_accepted(&nt351), 0);
    EXPECT_EQ(shell_version_accepted(&nt4), 1);
    EXPECT_EQ(shell_version_accepted(&win95), 1);
    EXPECT_EQ(shell_version_accepted(&other), 1);
}

// The main routine gets all 4 arguments, so it returns 40 + 4 = 44, and /video=headless selects
// the headless display. While the start-up lock is held, a second entry returns SHELL_REFUSED
// without calling main. An unknown video option returns 1, also without calling main. With no
// options the display is DISPLAY_AUTO and the result is 41. The lock is released at the end for
// the tests that follow.
TEST(ShellEntry, ASecondCopyEndsSilentlyAndOptionsChooseTheDisplay) {
    static int calls;
    calls = 0;
    shell_main_fn main_routine = [](int count, char**) {
        calls++;
        return 40 + count;
    };
    char program[] = "setup", video[] = "/video=headless", window[] = "/WINDOW", other[] = "-c=x.ini";
    char* arguments[] = {program, video, window, other};
    EXPECT_EQ(shell_entry(4, arguments, main_routine), 44);
    EXPECT_EQ(display_selected(), DISPLAY_HEADLESS);
    // The lock is still held (the window manager lets it go), so this is a second copy.
    EXPECT_EQ(shell_entry(4, arguments, main_routine), SHELL_REFUSED);
    EXPECT_EQ(calls, 1);
    shell_release_startup_lock();
    char bad[] = "/video=vga";
    char* bad_arguments[] = {program, bad};
    EXPECT_EQ(shell_entry(2, bad_arguments, main_routine), 1);
    EXPECT_EQ(calls, 1);
    char* plain[] = {program};
    EXPECT_EQ(shell_entry(1, plain, main_routine), 41);
    EXPECT_EQ(display_selected(), DISPLAY_AUTO);
    shell_release_startup_lock();
}
