// The display service on its headless implementation: what is copied is what a test reads
// back, presents happen only when something changed, events carry the pointer and lock state,
// and the clock moves only when told.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/display.h"
#include "platform/display_headless.h"

namespace {

// Runs on a headless 64 x 48, 8-bit frame. drain does not pump, because display_headless_push puts
// events straight where display_next_event reads them.
struct HeadlessDisplay : ::testing::Test {
    void SetUp() override {
        display_select(DISPLAY_HEADLESS, 0);
        ASSERT_EQ(display_start(), 0);
        ASSERT_EQ(display_open(64, 48, 8), 0);
    }
    void TearDown() override { display_stop(); }

    static std::vector<display_event> drain() {
        std::vector<display_event> events;
        display_event event;
        while (display_next_event(&event)) events.push_back(event);
        return events;
    }
};

} // namespace

TEST_F(HeadlessDisplay, CopiesAreCutToTheFrame) {
    uint8_t source[10 * 10];
    // The values 1..100 keep every copied pixel nonzero, while untouched frame pixels are expected
    // to be 0.
    for (int i = 0; i < 100; i++) source[i] = uint8_t(i + 1);
    // The 10 x 10 source is placed at x -3, y 40. Its three left columns fall off the left edge
    // and its last two rows fall off the bottom, so frame columns 0..6 of rows 40..47 get source
    // columns 3..9.
    display_copy(source, 10, -3, 40, 10, 10);
    const uint8_t* frame = display_headless_frame();
    ASSERT_NE(frame, nullptr);
    for (int y = 0; y < 48; y++)
        for (int x = 0; x < 64; x++) {
            int expected = 0;
            // For example, frame pixel (0, 40) holds source[3], which is 4.
            if (x < 7 && y >= 40) expected = source[(y - 40) * 10 + x + 3];
            ASSERT_EQ(frame[y * 64 + x], expected) << x << "," << y;
        }
}

TEST_F(HeadlessDisplay, PresentsOnlyWhatChangedAndEverythingAfterAPaletteChange) {
    display_present();  // the first frame
    int presents = display_present_count();
    display_present();
    EXPECT_EQ(display_present_count(), presents) << "nothing changed";
    uint8_t pixel = 7;
    // Two one-pixel copies at (5,5) and (6,9) are merged into the single present that follows.
    display_copy(&pixel, 1, 5, 5, 1, 1);
    display_copy(&pixel, 1, 6, 9, 1, 1);
    display_present();
    EXPECT_EQ(display_present_count(), presents + 1) << "two copies, one present";
    uint8_t rgb[3] = {63, 0, 0};
    // Entry 7 becomes 63,0,0; the present counts even though no pixel changed.
    display_set_palette(rgb, 7, 1);
    display_present();
    EXPECT_EQ(display_present_count(), presents + 2);
    uint8_t palette[768];
    ASSERT_EQ(display_get_palette(palette), 0);
    // At 3 bytes per entry, entry 7 starts at byte 21.
    EXPECT_EQ(palette[21], 63);
    EXPECT_EQ(palette[22], 0);
    // Byte 765 is the red component of entry 255.
    EXPECT_EQ(palette[3 * 255], 63) << "the rest is still the grey ramp";
}

TEST_F(HeadlessDisplay, ReopeningKeepsThePaletteAndClearsTheFrame) {
    uint8_t rgb[3] = {1, 2, 3};
    display_set_palette(rgb, 200, 1);
    uint8_t pixel = 9;
    display_copy(&pixel, 1, 0, 0, 1, 1);
    // The reopen changes the size to 32 x 16 and must zero the pixel copied before it, while
    // palette entry 200 survives.
    ASSERT_EQ(display_open(32, 16, 8), 0);
    EXPECT_EQ(display_width(), 32);
    EXPECT_EQ(display_headless_frame()[0], 0);
    uint8_t palette[768];
    display_get_palette(palette);
    // At 3 bytes per entry, entry 200 starts at byte 600.
    EXPECT_EQ(palette[600], 1);
    EXPECT_EQ(palette[602], 3);
    EXPECT_NE(display_open(32, 16, 16), 0) << "only 8-bit frames";
    EXPECT_NE(display_open(0, 16, 8), 0);
}

TEST_F(HeadlessDisplay, EventsCarryPointerButtonsAndLocks) {
    display_event move = {};
    move.type = DISPLAY_EVENT_POINTER_MOVE;
    move.x = 500;  // outside the frame: kept inside
    move.y = 10;
    display_headless_push(&move);
    display_event press = {};
    press.type = DISPLAY_EVENT_POINTER_BUTTON;
    press.code = POINTER_BUTTON_LEFT;
    press.down = 1;
    press.x = 20;
    press.y = 30;
    display_headless_push(&press);
    display_event key = {};
    key.type = DISPLAY_EVENT_KEY;
    key.code = 0x1E;
    key.down = 1;
    key.locks = LOCK_CAPS;
    display_headless_push(&key);
    std::vector<display_event> events = drain();
    ASSERT_EQ(events.size(), 3u);
    // x 500 is cut to 63, the last column of a frame 64 pixels wide.
    EXPECT_EQ(events[0].x, 63);
    EXPECT_EQ(events[0].y, 10);
    EXPECT_EQ(events[1].buttons, POINTER_BUTTON_LEFT);
    // The key event was pushed with zero position and buttons, but it carries the last pointer
    // position and the left button that is still held.
    EXPECT_EQ(events[2].x, 20);
    EXPECT_EQ(events[2].y, 30);
    EXPECT_EQ(events[2].buttons, POINTER_BUTTON_LEFT);
    EXPECT_EQ(events[2].locks, LOCK_CAPS);
    display_event focus = {};
    focus.type = DISPLAY_EVENT_ACTIVATE;
    focus.down = 0;
    display_headless_push(&focus);
    // The change of focus takes effect at the push, before the event is drained.
    EXPECT_EQ(display_is_active(), 0);
    events = drain();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].buttons, 0) << "buttons held when the focus went are let go";
}

TEST_F(HeadlessDisplay, QueueHoldsSixtyFourEvents) {
    // 70 pushes into a queue of 64: the first 64 (codes 1..64) are kept and 65..70 are dropped,
    // with nothing overwritten.
    for (int i = 0; i < 70; i++) {
        display_event key = {};
        key.type = DISPLAY_EVENT_KEY;
        key.code = i + 1;
        display_headless_push(&key);
    }
    std::vector<display_event> events = drain();
    ASSERT_EQ(events.size(), 64u);
    EXPECT_EQ(events.front().code, 1);
    EXPECT_EQ(events.back().code, 64);
}

TEST_F(HeadlessDisplay, ClockMovesOnlyWhenWaitingOrSet) {
    display_headless_set_time(1000);
    EXPECT_EQ(display_milliseconds(), 1000u);
    display_pump();
    // Pumping does not move the virtual clock; only display_wait or set_time does, and
    // display_wait moves it by exactly its argument.
    EXPECT_EQ(display_milliseconds(), 1000u);
    display_wait(250);
    EXPECT_EQ(display_milliseconds(), 1250u);
    display_event key = {};
    key.type = DISPLAY_EVENT_KEY;
    display_headless_push(&key);
    display_event taken;
    ASSERT_EQ(display_next_event(&taken), 1);
    // The event is stamped with the virtual clock, here 1250.
    EXPECT_EQ(taken.time, 1250u);
}

// The headless display has nothing to wait for: a pushed event answers at once and leaves
// the clock alone; without one the whole wait passes on the virtual clock.
TEST_F(HeadlessDisplay, WaitingForAnEventAnswersFromTheQueueOrMovesTheClock) {
    display_headless_set_time(1000);
    display_event key = {};
    key.type = DISPLAY_EVENT_KEY;
    display_headless_push(&key);
    // The queued event answers the wait at once, so none of the 500 ms passes.
    EXPECT_EQ(display_wait_event(500), 1);
    EXPECT_EQ(display_milliseconds(), 1000u);
    drain();
    // With the queue empty, the whole 500 ms passes on the virtual clock, taking it from 1000 to
    // 1500.
    EXPECT_EQ(display_wait_event(500), 0);
    EXPECT_EQ(display_milliseconds(), 1500u);
}

// This is a plain test with no fixture. display_stop is called first, so every call runs on a
// stopped display whatever ran before: queries give -1, 0 or DISPLAY_AUTO, and drawing calls do
// nothing.
TEST(Display, EveryCallIsSafeWhileStopped) {
    display_stop();
    uint8_t pixel = 1;
    display_copy(&pixel, 1, 0, 0, 1, 1);
    display_present();
    display_pump();
    uint8_t palette[768];
    EXPECT_EQ(display_get_palette(palette), -1);
    EXPECT_EQ(display_open(640, 480, 8), -1);
    EXPECT_EQ(display_running(), DISPLAY_AUTO);
    EXPECT_EQ(display_is_active(), 0);
    display_event event;
    EXPECT_EQ(display_next_event(&event), 0);
    EXPECT_EQ(display_wait_event(1000), 0);
}
