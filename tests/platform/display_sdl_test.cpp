// The SDL display under SDL's dummy video driver (no X server needed): opening, presents
// that happen only when something changed, and the translation of SDL's events (injected
// with SDL_PushEvent) into the display's events.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/display.h"

namespace {

struct SdlDisplay : ::testing::Test {
    void SetUp() override {
        // The variable is set before display_start so that SDL picks the dummy driver, and the
        // overwrite flag 1 replaces any value already in the environment.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        display_select(DISPLAY_SDL, DISPLAY_WINDOWED);
        ASSERT_EQ(display_start(), 0) << SDL_GetError();
        ASSERT_EQ(display_open(640, 480, 8), 0) << SDL_GetError();
        // Whatever events opening the window produced are thrown away, so each test sees only the
        // events it pushes itself.
        drain();
    }
    void TearDown() override { display_stop(); }

    // Pumps once so that SDL's queue is translated into the display's queue, then takes every
    // translated event in order. Test 85 relies on the pump being what delivers an event that a
    // wait left in SDL's queue.
    static std::vector<display_event> drain() {
        display_pump();
        std::vector<display_event> events;
        display_event event;
        while (display_next_event(&event)) events.push_back(event);
        return events;
    }

    static void push_key(SDL_Scancode code, bool down, Uint16 modifiers = 0, Uint8 repeat = 0) {
        // The event is zero-initialised, so every field that is not set here is 0. A nonzero
        // repeat marks a platform auto-repeat.
        SDL_Event event = {};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.repeat = repeat;
        event.key.keysym.scancode = code;
        event.key.keysym.mod = modifiers;
        SDL_PushEvent(&event);
    }

    // The window event's subtype goes in event.window.event, for example
    // SDL_WINDOWEVENT_FOCUS_LOST.
    static void push_window(Uint8 what) {
        SDL_Event event = {};
        event.type = SDL_WINDOWEVENT;
        event.window.event = what;
        SDL_PushEvent(&event);
    }

    // Keeps the original order. Filtering lets the checks ignore events the driver adds on its
    // own, such as window or activation events.
    static std::vector<display_event> of_type(const std::vector<display_event>& events, int type) {
        std::vector<display_event> out;
        for (const display_event& event : events)
            if (event.type == type) out.push_back(event);
        return out;
    }
};

} // namespace

TEST_F(SdlDisplay, PresentsOnlyWhenSomethingChanged) {
    EXPECT_EQ(display_running(), DISPLAY_SDL);
    // The first present sets the baseline count; a second present with nothing changed must not
    // raise it.
    display_present();
    int presents = display_present_count();
    display_present();
    EXPECT_EQ(display_present_count(), presents);
    uint8_t row[640];
    // uint8_t(i) wraps at 256, so the row holds the indices 0..255, 0..255, 0..127.
    for (int i = 0; i < 640; i++) row[i] = uint8_t(i);
    // The arguments are source, row pitch, x, y, width and height. A pitch of 0 reads the same 640
    // bytes for each of the 20 rows. Two copies in different places still lead to one present.
    display_copy(row, 0, 0, 100, 640, 20);
    display_copy(row, 0, 0, 300, 640, 1);
    display_present();
    EXPECT_EQ(display_present_count(), presents + 1);
    uint8_t rgb[6] = {63, 63, 63, 0, 0, 0};
    // A palette change alone, with no copy, still counts as a change. Entries 0 and 1 become
    // 63,63,63 and 0,0,0.
    display_set_palette(rgb, 0, 2);
    display_present();
    EXPECT_EQ(display_present_count(), presents + 2);
}

// The waiting call: it returns at once when SDL has an event (leaving it for the pump), sleeps
// until one is pushed from another thread, and gives up when the time is over. The wall time
// is only checked against generous bounds.
TEST_F(SdlDisplay, WaitingForAnEventEndsWhenOneComesOrTheTimeIsOver) {
    push_key(SDL_SCANCODE_A, true);
    // With an SDL event already pending, the wait returns 1 at once; the 5000 ms limit only
    // matters if it did not.
    EXPECT_EQ(display_wait_event(5000), 1);
    EXPECT_EQ(of_type(drain(), DISPLAY_EVENT_KEY).size(), 1u) << "the event stayed for the pump";
    Uint32 start = SDL_GetTicks();
    // With nothing pending, the wait returns 0 after the timeout; the bound of 45 rather than 50
    // leaves room for tick granularity.
    EXPECT_EQ(display_wait_event(50), 0);
    EXPECT_GE(SDL_GetTicks() - start, 45u);
    std::thread sender([] {
        SDL_Delay(200);
        push_key(SDL_SCANCODE_B, true);
    });
    start = SDL_GetTicks();
    EXPECT_EQ(display_wait_event(20000), 1);
    Uint32 waited = SDL_GetTicks() - start;
    sender.join();
    // At least 150 ms shows that the wait slept until the push at about 200 ms; below 10000 shows
    // that the push woke it well before the 20000 ms timeout.
    EXPECT_GE(waited, 150u);
    EXPECT_LT(waited, 10000u);
    EXPECT_EQ(of_type(drain(), DISPLAY_EVENT_KEY).size(), 1u);
    // A zero timeout only polls, and the drain left nothing to find.
    EXPECT_EQ(display_wait_event(0), 0);
}

TEST_F(SdlDisplay, KeysBecomeSetOneScanCodesWithoutRepeats) {
    push_key(SDL_SCANCODE_A, true, KMOD_CAPS);
    push_key(SDL_SCANCODE_A, true, KMOD_CAPS, 1);  // a platform repeat
    push_key(SDL_SCANCODE_A, false, KMOD_CAPS);
    push_key(SDL_SCANCODE_RIGHT, true);
    push_key(SDL_SCANCODE_KP_ENTER, true);
    push_key(SDL_SCANCODE_RCTRL, true, KMOD_NUM);
    // The repeat is dropped, so the six pushes give five events. A release keeps the key's code
    // and has down 0.
    std::vector<display_event> keys = of_type(drain(), DISPLAY_EVENT_KEY);
    ASSERT_EQ(keys.size(), 5u);
    EXPECT_EQ(keys[0].code, 0x1E);
    EXPECT_EQ(keys[0].down, 1);
    EXPECT_EQ(keys[0].locks, LOCK_CAPS);
    EXPECT_EQ(keys[1].code, 0x1E);
    EXPECT_EQ(keys[1].down, 0);
    // The extended keys come out with 0x80 added to the base code: Right 0x4D becomes 0xCD, keypad
    // Enter 0x1C becomes 0x9C and right Ctrl 0x1D becomes 0x9D.
    EXPECT_EQ(keys[2].code, 0xCD);
    EXPECT_EQ(keys[3].code, 0x9C);
    EXPECT_EQ(keys[4].code, 0x9D);
    EXPECT_EQ(keys[4].locks, LOCK_NUM);
}

TEST_F(SdlDisplay, AltEnterSwitchesTheWindowAndNeverReachesTheProgram) {
    display_present();
    int presents = display_present_count();
    // Both the press and the release of Alt+Enter are swallowed; only the third, plain Enter is
    // queued.
    push_key(SDL_SCANCODE_RETURN, true, KMOD_LALT);
    push_key(SDL_SCANCODE_RETURN, false, KMOD_LALT);
    push_key(SDL_SCANCODE_RETURN, true);
    std::vector<display_event> keys = of_type(drain(), DISPLAY_EVENT_KEY);
    ASSERT_EQ(keys.size(), 1u) << "only the plain Enter";
    EXPECT_EQ(keys[0].code, 0x1C);
    // The switch forces one more present even though no pixel changed.
    display_present();
    EXPECT_EQ(display_present_count(), presents + 1) << "the switched window is shown again";
}

TEST_F(SdlDisplay, FocusCloseAndPointer) {
    push_window(SDL_WINDOWEVENT_FOCUS_LOST);
    std::vector<display_event> events = drain();
    std::vector<display_event> activations = of_type(events, DISPLAY_EVENT_ACTIVATE);
    ASSERT_FALSE(activations.empty());
    // back() is used because the driver may queue activation events of its own before the one that
    // comes from this push.
    EXPECT_EQ(activations.back().down, 0);
    EXPECT_EQ(display_is_active(), 0);
    push_window(SDL_WINDOWEVENT_FOCUS_GAINED);
    activations = of_type(drain(), DISPLAY_EVENT_ACTIVATE);
    ASSERT_FALSE(activations.empty());
    EXPECT_EQ(activations.back().down, 1);
    EXPECT_EQ(display_is_active(), 1);

    SDL_Event quit = {};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_EQ(of_type(drain(), DISPLAY_EVENT_CLOSE).size(), 1u);

    // The code is the button that changed, and buttons is the mask held after the change, which
    // here is only the right button.
    SDL_Event press = {};
    press.type = SDL_MOUSEBUTTONDOWN;
    press.button.button = SDL_BUTTON_RIGHT;
    press.button.state = SDL_PRESSED;
    press.button.x = 123;
    press.button.y = 45;
    SDL_PushEvent(&press);
    std::vector<display_event> buttons = of_type(drain(), DISPLAY_EVENT_POINTER_BUTTON);
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_EQ(buttons[0].code, POINTER_BUTTON_RIGHT);
    EXPECT_EQ(buttons[0].down, 1);
    EXPECT_EQ(buttons[0].x, 123);
    EXPECT_EQ(buttons[0].y, 45);
    EXPECT_EQ(buttons[0].buttons, POINTER_BUTTON_RIGHT);
}

TEST_F(SdlDisplay, TheScreenSaverStaysOffAndTheMouseFree) {
    // Checks what display_start and display_open left in place: the screen saver is disabled and
    // no window grabs the mouse.
    EXPECT_FALSE(SDL_IsScreenSaverEnabled());
    SDL_Window* window = SDL_GetGrabbedWindow();
    EXPECT_EQ(window, nullptr);
}
