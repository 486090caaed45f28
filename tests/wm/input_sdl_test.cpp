// The event loop on the SDL display under SDL's dummy driver, with events pushed into SDL's
// own queue (keys, pointer motion and buttons, focus, closing the window); a session recorded
// there and played back on the headless display gives the same screen; the waiting get, which
// sleeps until input or a timed thing wakes it (a key sent from another thread meanwhile); and,
// where Xvfb and xdotool are installed, the demo program in a real X window driven by real X
// input events.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/display.h"
#include "platform/host.h"
#include "tests/support/run_program.h"
#include "tests/wm/programs/demo_scene.h"
#include "tests/wm/screen_fixture.h"
#include "tests/wm/screen_manifest.h"
#include "wm/input.h"
#include "wm/input_record.h"
#include "wm/keyboard.h"
#include "wm/mouse.h"
#include "wm/video.h"

namespace {

struct SdlInput : ScreenTest {
    void SetUp() override {
        ScreenTest::SetUp();
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        display_select(DISPLAY_SDL, DISPLAY_WINDOWED);
        input_record_clear();
    }
    void TearDown() override {
        ScreenTest::TearDown();
        display_select(DISPLAY_HEADLESS, 0);
    }
    static void motion(int x, int y) {
        SDL_Event event = {};
        event.type = SDL_MOUSEMOTION;
        event.motion.x = x;
        event.motion.y = y;
        SDL_PushEvent(&event);
    }
    static void button(int x, int y, bool down) {
        SDL_Event event = {};
        event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.button = SDL_BUTTON_LEFT;
        event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.button.x = x;
        event.button.y = y;
        SDL_PushEvent(&event);
    }
    static void key(SDL_Scancode code, bool down) {
        SDL_Event event = {};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.scancode = code;
        SDL_PushEvent(&event);
    }
    static void window_event(Uint8 what) {
        SDL_Event event = {};
        event.type = SDL_WINDOWEVENT;
        event.window.event = what;
        SDL_PushEvent(&event);
    }
    // A few passes that never wait (input_poll: input_get would sleep once nothing is left);
    // the codes that came out.
    static std::vector<int> passes(int count = 3) {
        std::vector<int> codes;
        for (int i = 0; i < count; i++)
            if (int code = input_poll(); code != INPUT_NONE) codes.push_back(code);
        return codes;
    }
    static std::string screen_hash() {
        screen_frame frame;
        frame.width = 640;
        frame.height = 480;
        frame.pixels.resize(640 * 480);
        input_capture_screen(frame.pixels.data());
        const uint8_t* palette = video_get_palette();
        frame.palette.assign(palette, palette + 768);
        return screen_frame_hash(frame);
    }
};

std::vector<int> g_activations;
void note_activation(int active) { g_activations.push_back(active); }
// In the background: the focus comes back and B is typed.
void regain_focus_and_type() {
    SdlInput::window_event(SDL_WINDOWEVENT_FOCUS_GAINED);
    SdlInput::key(SDL_SCANCODE_B, true);
    SdlInput::key(SDL_SCANCODE_B, false);
}

using Clock = std::chrono::steady_clock;
long milliseconds_since(Clock::time_point start) {
    return long(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// input_get until it returns something; how many calls that took.
int calls_until_code(int* code) {
    int calls = 0;
    do {
        *code = input_get();
        calls++;
    } while (*code == INPUT_NONE);
    return calls;
}

// Sends a key from another thread after `delay` milliseconds, as a person would press it while
// the loop sleeps (SDL's queue takes events from any thread and wakes the waiting call).
std::thread key_later(int delay, SDL_Scancode code) {
    return std::thread([delay, code] {
        SDL_Delay(Uint32(delay));
        SdlInput::key(code, true);
        SdlInput::key(code, false);
    });
}

// Sends a key after `limit` milliseconds unless stopped first: ends a sleep that would
// otherwise last for ever when the loop under test does not wake by itself.
struct Watchdog {
    std::atomic<bool> stopped{false};
    std::thread thread;
    explicit Watchdog(int limit)
        : thread([this, limit] {
              for (int waited = 0; waited < limit && !stopped; waited += 10) SDL_Delay(10);
              if (stopped) return;
              SdlInput::key(SDL_SCANCODE_W, true);
              SdlInput::key(SDL_SCANCODE_W, false);
          }) {}
    ~Watchdog() {
        stopped = true;
        thread.join();
    }
};

int g_untimed_runs = 0;
void untimed_task() { g_untimed_runs++; }

} // namespace

TEST_F(SdlInput, KeysPointerFocusAndCloseReachTheProgram) {
    ASSERT_EQ(start(WM_INIT_BACK_BUFFER), WM_OK) << SDL_GetError();
    ASSERT_EQ(demo_scene_build(), 0);
    demo_point sound = demo_button_middle(DEMO_CHECK_ON);
    motion(sound.x, sound.y);
    passes();
    button(sound.x, sound.y, true);
    passes();
    button(sound.x, sound.y, false);
    EXPECT_EQ(passes(), std::vector<int>{DEMO_CHECK_ON});
    key(SDL_SCANCODE_A, true);
    key(SDL_SCANCODE_A, false);
    EXPECT_EQ(passes(), std::vector<int>{'a'});
    // Closing the window arrives as Escape.
    SDL_Event quit = {};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_EQ(passes(), std::vector<int>{KEY_ESCAPE});
    // In the background the screen's loop waits for the focus to come back, telling the hooks;
    // a key typed once it is back arrives.
    g_activations.clear();
    input_set_activate_hook(note_activation);
    input_set_idle_hook(regain_focus_and_type);
    window_event(SDL_WINDOWEVENT_FOCUS_LOST);
    EXPECT_EQ(input_get(), 'b');
    EXPECT_EQ(g_activations, (std::vector<int>{0, 1}));
    input_set_idle_hook(nullptr);
    input_set_activate_hook(nullptr);
    // The copy's look never waits, not even for the foreground: it goes on in the background.
    g_activations.clear();
    input_set_activate_hook(note_activation);
    window_event(SDL_WINDOWEVENT_FOCUS_LOST);
    EXPECT_EQ(passes(2), std::vector<int>{});
    EXPECT_TRUE(g_activations.empty());
    window_event(SDL_WINDOWEVENT_FOCUS_GAINED);
    passes(1);
    input_set_activate_hook(nullptr);
    key(SDL_SCANCODE_C, true);
    key(SDL_SCANCODE_C, false);
    EXPECT_EQ(passes(), std::vector<int>{'c'});
}

// The screens' loop sleeps while nothing happens: a key pressed meanwhile ends the sleep, and
// the next call hands it out. Not a timing test: the count of calls shows that the loop did
// not look over and over, and the wall time only has to stay far below the watchdog's.
TEST_F(SdlInput, TheWaitingGetSleepsUntilAKeyComesAndThenHandsItOut) {
    ASSERT_EQ(start(WM_INIT_BACK_BUFFER), WM_OK) << SDL_GetError();
    passes(3);
    Clock::time_point start = Clock::now();
    std::thread sender = key_later(300, SDL_SCANCODE_K);
    int code = INPUT_NONE;
    int calls = calls_until_code(&code);
    long waited = milliseconds_since(start);
    sender.join();
    EXPECT_EQ(code, 'k');
    // One call slept until the key came and returned INPUT_NONE, the next took the key (a
    // loop that never sleeps makes thousands of calls in 300 ms).
    EXPECT_LE(calls, 3);
    EXPECT_GE(waited, 250);
    EXPECT_LT(waited, 5000);
    // input_poll never sleeps.
    start = Clock::now();
    for (int i = 0; i < 100; i++) EXPECT_EQ(input_poll(), INPUT_NONE);
    EXPECT_LT(milliseconds_since(start), 1000);
}

// Timed things end the sleep without input: a held key repeats after the repeat delay.
TEST_F(SdlInput, AHeldKeyWakesTheLoopForItsRepeat) {
    ASSERT_EQ(start(WM_INIT_BACK_BUFFER), WM_OK) << SDL_GetError();
    key(SDL_SCANCODE_R, true);
    int code = INPUT_NONE;
    calls_until_code(&code);
    EXPECT_EQ(code, 'r');
    Clock::time_point start = Clock::now();
    int calls = calls_until_code(&code);
    long waited = milliseconds_since(start);
    EXPECT_EQ(code, 'r');
    EXPECT_LE(calls, 3);
    EXPECT_GE(waited, long(KB_DEFAULT_REPEAT_DELAY) - 20);
    EXPECT_LT(waited, 5000);
    key(SDL_SCANCODE_R, false);
    passes(2);
}

// An idle task that does not say when it needs a pass keeps each sleep short
// (INPUT_UNTIMED_WAIT): it runs several times although no input comes. A watchdog key ends a
// sleep that would otherwise last for ever.
TEST_F(SdlInput, AnIdleTaskThatSaysNothingIsRunRegularly) {
    ASSERT_EQ(start(WM_INIT_BACK_BUFFER), WM_OK) << SDL_GetError();
    passes(3);
    g_untimed_runs = 0;
    ASSERT_EQ(idle_task_add(untimed_task), 0);
    long waited = 0;
    {
        Watchdog watchdog(3000);
        Clock::time_point start = Clock::now();
        while (g_untimed_runs < 5 && milliseconds_since(start) < 3000) input_get();
        waited = milliseconds_since(start);
    }
    idle_task_remove(untimed_task);
    EXPECT_GE(g_untimed_runs, 5);
    EXPECT_LT(waited, 2500);
    passes(5);
}

TEST_F(SdlInput, ASessionRecordedOnSdlPlaysBackHeadlessToTheSameScreen) {
    std::string recording = dir_.file("session.txt");
    char windows[HOST_PATH_MAX];
    ASSERT_EQ(host_to_windows_path(recording.c_str(), windows, sizeof windows), 0);
    ASSERT_EQ(start(WM_INIT_BACK_BUFFER), WM_OK) << SDL_GetError();
    ASSERT_EQ(demo_scene_build(), 0);
    ASSERT_EQ(input_record_start(windows), 0);
    demo_point picture = demo_button_middle(DEMO_PICTURE_UP);
    demo_point sound = demo_button_middle(DEMO_CHECK_ON);
    demo_point hard = demo_button_middle(DEMO_HARD);
    std::vector<int> live;
    auto step = [&live]() {
        SDL_Delay(2);
        for (int code : passes()) live.push_back(code);
    };
    motion(picture.x, picture.y);
    step();
    for (demo_point p : {sound, hard}) {
        motion(p.x, p.y);
        step();
        button(p.x, p.y, true);
        step();
        button(p.x, p.y, false);
        step();
    }
    key(SDL_SCANCODE_X, true);
    step();
    key(SDL_SCANCODE_X, false);
    motion(picture.x, picture.y);
    step();
    step();
    std::string live_screen = screen_hash();
    input_record_stop();
    wm_exit();

    display_select(DISPLAY_HEADLESS, 0);
    std::string title = "replay " + std::to_string(getpid());
    wm_set_title(title.c_str());
    ASSERT_EQ(start(WM_INIT_BACK_BUFFER), WM_OK);
    ASSERT_EQ(demo_scene_build(), 0);
    char error[300];
    ASSERT_EQ(input_play_file(windows, nullptr, error, sizeof error), 0) << error;
    std::vector<int> replayed;
    while (input_playing())
        if (int code = input_get(); code != INPUT_NONE && !input_play_ended()) replayed.push_back(code);
    input_play_stop();
    for (int code : passes(5)) replayed.push_back(code);
    EXPECT_EQ(screen_hash(), live_screen) << dir_.read("session.txt");
    EXPECT_EQ(replayed, live) << dir_.read("session.txt");
    EXPECT_NE(std::find(live.begin(), live.end(), DEMO_HARD), live.end());
}

TEST(RealWindow, XdotoolClicksAndTypesIntoTheDemo) {
    if (system("command -v Xvfb >/dev/null && command -v xdotool >/dev/null") != 0)
        GTEST_SKIP() << "Xvfb or xdotool is not installed";
    TempDir dir;
    write_test_font(dir);
    // The Sound box's middle in frame coordinates; the window shows the frame at a whole scale.
    // Keys go through the XTEST extension to the window under the pointer, as typed keys do.
    // The X server picks a free display itself (-displayfd), so that tests starting servers side
    // by side never race for one number.
    std::string driver = R"(
set -e
Xvfb -displayfd 3 -screen 0 1400x1100x24 -nolisten tcp 3> display.txt 2> xvfb.txt &
server=$!
trap 'kill $server' EXIT
for i in $(seq 100); do [ -s display.txt ] && break; sleep 0.1; done
export DISPLAY=:$(cat display.txt)
"$DEMO" /video=sdl /window > out.txt 2> err.txt &
demo=$!
# The window may be made again while it settles: its place is asked for until two looks agree,
# and the pointer moves to the screen position, not relative to a window that may be gone.
place=""
for i in $(seq 50); do
    id=$(xdotool search --sync --onlyvisible --name "input demo" | head -n 1)
    now=$(xdotool getwindowgeometry --shell "$id" 2>/dev/null || true)
    [ -n "$now" ] && [ "$now" = "$place" ] && break
    place=$now
    sleep 0.2
done
eval "$place"
scale=$((WIDTH / 640))
xdotool mousemove $((X + 86 * scale + scale / 2)) $((Y + 145 * scale + scale / 2))
sleep 0.3
xdotool mousemove_relative 1 0
sleep 0.3
xdotool click 1
sleep 0.3
xdotool key a
sleep 0.3
xdotool key q
wait $demo
)";
    dir.write("drive.sh", driver);
    // The X and D-Bus client libraries keep caches they never free, so the leak checker of a
    // sanitizer build is off for this one run (the headless runs keep it).
    std::string command = "cd '" + dir.path.string() + "' && ASAN_OPTIONS=detect_leaks=0 DEMO='" +
                          std::string(SETUP_BIN_DIR) + "/input_demo' SETUP_ROOT='" + dir.file("root") +
                          "' SDL_VIDEODRIVER=x11 timeout 60 sh drive.sh";
    ProgramResult result = run_program(command);
    // On a busy machine a run now and then ends with an X error about a window that is gone
    // (X_SendEvent, BadWindow) before any input was sent; such a run is tried once more, on a
    // server of its own, and both are told when the second fails too.
    std::string first;
    if (result.status != 0) {
        first = "first run: " + result.output + "demo's errors: " + dir.read("err.txt") + "\n";
        result = run_program(command);
    }
    EXPECT_EQ(result.status, 0) << first << "second run: " << result.output << "demo's errors: " << dir.read("err.txt");
    std::string out = dir.read("out.txt");
    EXPECT_NE(out.find(std::to_string(DEMO_CHECK_ON) + " at"), std::string::npos) << out;
    EXPECT_NE(out.find("97 at"), std::string::npos) << out;
    EXPECT_NE(out.find("113 at"), std::string::npos) << out;
}

TEST_F(SdlInput, ARealKeyPressStopsThePlaybackAndRealInputTakesOver) {
    ASSERT_EQ(start(WM_INIT_BACK_BUFFER), WM_OK) << SDL_GetError();
    input_script script;
    char error[100];
    const char* text = "type ab\nwait 100000\ntype c";
    ASSERT_EQ(script_parse("t", text, strlen(text), &script, error, sizeof error), 0);
    input_play_start(&script, nullptr);
    mouse_show();
    EXPECT_EQ(passes(6), (std::vector<int>{'a', 'b'}));
    // Real pointer motion is ignored while the script plays; a key press ends the playback.
    motion(300, 200);
    passes(2);
    int32_t x, y;
    mouse_position(&x, &y);
    EXPECT_NE(x, 300);
    key(SDL_SCANCODE_Z, true);
    key(SDL_SCANCODE_Z, false);
    EXPECT_EQ(passes(), std::vector<int>{});
    EXPECT_EQ(input_playing(), 0);
    EXPECT_EQ(input_play_ended(), 0);
    key(SDL_SCANCODE_Y, true);
    key(SDL_SCANCODE_Y, false);
    motion(300, 200);
    EXPECT_EQ(passes(), std::vector<int>{'y'});
    mouse_position(&x, &y);
    EXPECT_EQ(x, 300);
}

// A person sits at a screen: input can come without a script, and when a played script runs
// out the person simply takes over (no Escape, nothing ends).
TEST_F(SdlInput, OnAScreenThePersonTakesOverWhenAScriptRunsOut) {
    ASSERT_EQ(start(WM_INIT_BACK_BUFFER), WM_OK) << SDL_GetError();
    EXPECT_EQ(input_can_come(), 1);
    input_script script;
    char error[100];
    ASSERT_EQ(script_parse("t", "type a", 6, &script, error, sizeof error), 0) << error;
    input_play_start(&script, nullptr);
    EXPECT_EQ(passes(4), std::vector<int>{'a'});
    EXPECT_EQ(input_playing(), 0);
    EXPECT_EQ(input_play_ended(), 0);
    EXPECT_EQ(input_can_come(), 1);
    EXPECT_EQ(passes(), std::vector<int>{});
    key(SDL_SCANCODE_B, true);
    key(SDL_SCANCODE_B, false);
    EXPECT_EQ(passes(), std::vector<int>{'b'});
}
